#include "launcher/src/core/startup/startup_sequence.h"

#include "common/app_error.h"
#include "common/registry_store.h"
#include "common/updater_exit.h"
#include "common/worker/run_behind_wait.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/core/startup/updater_hand_over.h"
#include "launcher/src/core/wait_outcome.h"
#include "platform/elevation.h"

#include <memory>
#include <string>
#include <utility>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace {

// The return codes of an answered version check.
constexpr long kVersionCurrent = 0;
constexpr long kVersionNewer = 1;
constexpr long kVersionUnknownExecutable = 3;

using Icon = LauncherView::Icon;

// A path under which the updater can start us again. The command line's path
// may be relative to the folder we were started in, or a bare name that the
// shell found on its search path; neither means anything to the updater, which
// starts in another folder.
wxString OwnPathForUpdater(const wxString& ownPath, const wxString& startFolder) {
    wxFileName path(ownPath);
    if (ownPath.empty() || path.GetPath().empty()) {
        return wxStandardPaths::Get().GetExecutablePath();
    }
    if (path.IsRelative()) {
        path.MakeAbsolute(startFolder);
    }
    return path.GetFullPath();
}

} // namespace

StartupSequence::StartupSequence(LauncherView& view, const LauncherServices& services,
                                 SignInFlow& signIn, const InstallLayout& layout,
                                 const wxString& ownPath)
    : m_view(view), m_services(services), m_signIn(signIn), m_layout(layout), m_ownPath(ownPath) {
    m_check.OnNotice([this](const VersionCheckNotice& notice) {
        if (notice.state == VersionCheckState::kStarted) {
            m_checkState = notice.state;
        }
    });
}

bool StartupSequence::RunOnce() {
    if (m_stage != Stage::kConstructed) {
        return true;
    }
    bool skipCheck = m_services.takeSkipUpdate();
    for (;;) {
        if (skipCheck) {
            SignInAutomatically();
            return m_stage != Stage::kClosing;
        }
        m_stage = Stage::kCheckingVersion;
        m_afterHandOver = AfterHandOver::kClose;
        if (StartCheckVersion()) {
            break;
        }
        if (m_stage != Stage::kHandingOver) {
            m_stage = Stage::kClosing;
            return false;
        }
        if (m_afterHandOver == AfterHandOver::kClose) {
            return false;
        }
        // An elevated update has ended and we are still here.
        skipCheck = m_afterHandOver == AfterHandOver::kSkipCheck;
    }
    switch (m_checkState) {
    case VersionCheckState::kAnswered:
        SignInAutomatically();
        return m_stage != Stage::kClosing;
    case VersionCheckState::kNotStarted:
    case VersionCheckState::kStarted:
    case VersionCheckState::kNoExecutable:
    case VersionCheckState::kFailed:
    case VersionCheckState::kCancelled:
        // No answer, or the player stopped waiting: offline, without trying to
        // sign in to a service that didn't answer.
        m_signIn.UpdateSignInState(false, wxString());
        m_stage = Stage::kReadyOffline;
        break;
    }
    return true;
}

void StartupSequence::SignInAutomatically() {
    m_stage = Stage::kSigningIn;
    if (m_signIn.SignIn(true)) {
        LoadResultsPool();
        m_stage = Stage::kReadySignedIn;
    } else {
        m_stage = m_signIn.ViewGone() ? Stage::kClosing : Stage::kReadyOffline;
    }
}

bool StartupSequence::StartCheckVersion() {
    if (m_viewGone) {
        return false;
    }
    wxString gamePath;
    if (!FindGameExecutable(gamePath)) {
        return false; // gone since the installation check: the same failure, no message
    }

    m_checkState = VersionCheckState::kNotStarted;
    m_appError = 0;
    sr::WaitOptions wait;
    wait.title = wxString::FromUTF8("最新バージョンの確認");
    wait.message = wxString::FromUTF8("現在バージョンを確認中です。\n\nしばらくお待ちください。");
    wait.canAbort = false;
    wait.confirmCaption = wxString::FromUTF8("キャンセルの確認");
    wait.confirmMessage = wxString::FromUTF8("現在の処理をキャンセルしますがよろしいですか？");
    const sr::WaitEnd end =
        sr::RunBehindWait(m_check, m_view, wait, [&](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<VersionCheckThread>(std::move(link), gamePath,
                                                        m_services.checkVersion,
                                                        m_services.timings.workerMinimumMs);
        });
    TakeOutcome(end);
    wxLogStatus("version check: state %d, return code %ld, error 0x%x",
                static_cast<int>(m_checkState), m_checkCode, m_appError);
    if (end == sr::WaitEnd::kNotStarted || m_viewGone) {
        return false; // no check (0x55 recorded and logged), or nobody left to tell
    }

    switch (m_checkState) {
    case VersionCheckState::kNoExecutable:
        m_view.ShowMessage(
            wxString::FromUTF8("ファイルが見つかりません"),
            wxString::FromUTF8("ファイルが見つかりません。\n\n再インストールを行ってください。"),
            Icon::kWarning);
        return false;
    case VersionCheckState::kFailed:
        m_view.ShowMessageWithCause(
            wxString::FromUTF8("バージョンの確認に失敗しました"),
            wxString::Format(wxString::FromUTF8("サーバーから応答がありませんでした。\n\nマシン"
                                                "がネットワークに接続されていないか\nサーバーが"
                                                "ダウンしています。\n時間をおいて再び試してくださ"
                                                "い。\nERROR : 0x%x"),
                             m_appError),
            Icon::kWarning, sr::http::CauseLine(m_failure));
        return true;
    case VersionCheckState::kNotStarted:
    case VersionCheckState::kStarted:
    case VersionCheckState::kCancelled:
        return true;
    case VersionCheckState::kAnswered:
        break;
    }

    switch (m_checkCode) {
    case kVersionCurrent:
        return true;
    case kVersionNewer:
        m_view.ShowMessage(
            wxString::FromUTF8("新しいバージョンが見つかりました"),
            wxString::FromUTF8("現在のバージョンより新しいバージョンが見つかりました。\n現在"
                               "起動中のクライアントを終了してアップデートを開始します。"),
            Icon::kInformation);
        StartUpdater();
        return false;
    case kVersionUnknownExecutable:
        m_view.ShowMessage(
            wxString::FromUTF8("ファイルが壊れています"),
            wxString::FromUTF8("ファイルが壊れています。\n\n再インストールを行ってください。"),
            Icon::kWarning);
        return false;
    default:
        return false;
    }
}

void StartupSequence::TakeOutcome(sr::WaitEnd end) {
    if (end == sr::WaitEnd::kViewGone) {
        m_viewGone = true; // for good: nothing of the view may be used again
    }
    // The answer (the next patch) is the updater's business.
    const VersionCheckNotice outcome = WaitOutcome(end, m_check);
    m_checkState = outcome.state;
    m_checkCode = outcome.result.returnCode;
    m_appError = outcome.result.appError;
    m_failure = sr::http::NetFailure();
    if (m_checkState == VersionCheckState::kFailed) {
        sr::SetAppError(m_appError, wxString());
        m_failure = outcome.result.networkCause;
    }
}

void StartupSequence::StartUpdater() {
    m_stage = Stage::kHandingOver;
    m_afterHandOver = AfterHandOver::kClose;
    // The updater replaces our files, so it must not find us in its way: we
    // close right after this, unless it runs elevated. The working directory
    // goes back to where we were started, which is where the updater lives.
    wxSetWorkingDirectory(m_layout.startFolder);
    const bool writable = m_services.installationWritable(m_layout.startFolder);
    const std::vector<wxString> command =
        UpdaterCommand(m_layout.startFolder, m_layout.updaterPath,
                       OwnPathForUpdater(m_ownPath, m_layout.startFolder), writable);
    if (writable) {
        StartUpdaterCommand(command);
        return;
    }
    m_afterHandOver = RunElevatedUpdater(command);
    // "game" and "." mean the game's folder again, as after the installation
    // check.
    wxSetWorkingDirectory(wxFileName(m_layout.gamePath).GetPath());
}

StartupSequence::AfterHandOver
StartupSequence::RunElevatedUpdater(const std::vector<wxString>& command) {
    std::vector<std::string> argv;
    for (const wxString& arg : command) {
        argv.push_back(std::string(arg.fn_str()));
    }
    sr::WaitOptions wait;
    wait.title = wxString::FromUTF8("アップデート");
    wait.message = wxString::FromUTF8(
        "管理者の権限で更新プログラムを実行しています。\n\n更新が終わるまでお待ちください。");
    wait.canAbort = false;
    const sr::WaitEnd end =
        sr::RunBehindWait(m_elevated, m_view, wait, [&argv](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<ElevatedUpdateThread>(std::move(link), argv);
        });
    if (end == sr::WaitEnd::kViewGone) {
        m_viewGone = true;
        return AfterHandOver::kClose;
    }
    const ElevatedUpdateNotice outcome = WaitOutcome(end, m_elevated);
    const ElevatedUpdateJob::Result& result = outcome.result;
    switch (outcome.state) {
    case ElevatedUpdateState::kNotStarted:
    case ElevatedUpdateState::kCancelled:
        return AfterHandOver::kClose; // no thread (0x55, logged and shown)
    case ElevatedUpdateState::kNotRun:
        wxLogStatus("StartupSequence: the elevated updater was not started: %s not found or not "
                    "runnable (errno %ld)",
                    result.program, static_cast<long>(result.systemError));
        TellElevatedOutcome(
            false,
            wxString::Format(wxString::FromUTF8(
                                 "原因: 管理者の権限で起動するためのプログラム（%s）がありません"),
                             result.program));
        return AfterHandOver::kSkipCheck;
    case ElevatedUpdateState::kEnded:
        break;
    }
    wxLogStatus("StartupSequence: the elevated updater ended: %s", result.description);
    if (result.signalled) {
        TellElevatedOutcome(
            true, wxString::Format(
                      wxString::FromUTF8("原因: 更新プログラムがシグナル %ld で終了しました"),
                      result.exitCode));
        return AfterHandOver::kClose;
    }
    switch (result.exitCode) {
    case kUpdaterExitComplete:
        return AfterHandOver::kCheckAgain;
    case kUpdaterExitComeBackSkipping:
        return AfterHandOver::kSkipCheck;
    case kUpdaterExitFailed:
        return AfterHandOver::kClose; // the updater's window told the player
    case platform::kElevationRefused:
        TellElevatedOutcome(
            false, wxString::FromUTF8("原因: 管理者の認証が取り消されたか、許可されませんでした"));
        return AfterHandOver::kSkipCheck;
    case platform::kElevationNoAuthority:
        TellElevatedOutcome(
            false,
            wxString::FromUTF8(
                "原因: 管理者の認証ができませんでした（認証の窓口がないか、認証に失敗しました）"));
        return AfterHandOver::kSkipCheck;
    default:
        TellElevatedOutcome(
            true, wxString::Format(
                      wxString::FromUTF8("原因: 更新プログラムが終了コード %ld で終了しました"),
                      result.exitCode));
        return AfterHandOver::kClose;
    }
}

void StartupSequence::TellElevatedOutcome(bool started, const wxString& cause) {
    wxLogStatus("StartupSequence: the player was told: %s", cause);
    const char* caption =
        started ? "アップデートが正常に終了しませんでした" : "アップデートを開始できませんでした";
    const char* message = started ? "更新プログラムが正常に終了しませんでした。\n\n"
                                    "もう一度ゲームを起動してください。"
                                  : "管理者の権限で更新プログラムを実行できませんでした。\n\n"
                                    "今回は更新せずに起動します。";
    m_view.ShowMessageWithCause(wxString::FromUTF8(caption), wxString::FromUTF8(message),
                                Icon::kWarning, cause);
}

void StartupSequence::LoadResultsPool() {
    m_services.pool->loadPool();
    ReadRegValue("LastSignInUser", m_poolLoadedFor);
}

void StartupSequence::SaveResultsPool() {
    // The file is rewritten whole from the pool. When this run hasn't taken in
    // the current user's file (offline start, another user signed in since),
    // its results are taken in first, so the save adds to them instead of
    // wiping them out.
    wxString user;
    ReadRegValue("LastSignInUser", user);
    if (user != m_poolLoadedFor) {
        LoadResultsPool();
    }
    m_services.pool->savePool();
}
