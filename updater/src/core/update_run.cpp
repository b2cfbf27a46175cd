#include "updater/src/core/update_run.h"

#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/http/failure_cause.h"
#include "common/installed_version.h"
#include "common/utf8_text.h"
#include "platform/atomic_file.h"
#include "updater/src/core/patch_statement.h"
#include "updater/src/core/statement_check.h"
#include "updater/src/core/version_offer.h"

#include <utility>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

using sr::U;

// The digest of the game executable; empty when it is not there.
wxString GameDigest(const wxString& executableName) {
    wxString path;
    wxString digest;
    if (!FindGameExecutableNamed(executableName, path) || !CalcFileMD5(path, digest)) {
        return wxString();
    }
    return digest;
}

constexpr int kCheckGaugeRange = 1000;

// The player's line under the digest failure when a patch's statement
// doesn't let it run (the status log keeps the details in English).
wxString StatementFaultLine(StatementFault fault) {
    const char* why = "署名を確認できませんでした";
    switch (fault) {
    case StatementFault::kNone:
    case StatementFault::kMissing:
        why = "署名ファイルを取得できませんでした";
        break;
    case StatementFault::kKeyUnusable:
        why = "署名を確認する鍵が使用できません";
        break;
    case StatementFault::kMalformed:
        why = "署名ファイルの形式が正しくありません";
        break;
    case StatementFault::kNotSigned:
        why = "正しい鍵で署名されていません";
        break;
    case StatementFault::kOtherGame:
        why = "インストールされているゲーム向けの署名ではありません";
        break;
    case StatementFault::kOtherFile:
        why = "ダウンロードした更新ファイル向けの署名ではありません";
        break;
    case StatementFault::kOtherSize:
        why = "署名と更新ファイルのサイズが一致しません";
        break;
    case StatementFault::kOtherVersion:
        why = "署名と更新のバージョンが一致しません";
        break;
    }
    return wxString::Format(U("  署名が確認できませんでした（%s）"), U(why));
}

// A download that failed before its job could run.
FileDownloadNotice DownloadFailure(int appError) {
    FileDownloadNotice failed;
    failed.state = FileDownloadState::kFailed;
    failed.result.appError = appError;
    return failed;
}

} // namespace

UpdateRun::UpdateRun(UpdaterView& view, UpdaterServices services, const wxString& executableName,
                     const wxString& downloadFolder, const sr::Timings& timings)
    : m_view(view), m_services(std::move(services)), m_executableName(executableName),
      m_downloadFolder(downloadFolder), m_random(SeededByClock()),
      m_display(view, timings.pollDownloadMs) {
    m_check.OnNotice([this](const VersionCheckNotice& notice) { OnCheckNotice(notice); });
    m_download.OnNotice([this](const FileDownloadNotice& notice) { OnDownloadNotice(notice); });
}

// The job owners cancel and join their jobs as they go; a patch that still
// runs is left to finish (see PatchProcess).
UpdateRun::~UpdateRun() = default;

void UpdateRun::Start() {
    if (m_state != RunState::kStart || m_started) {
        return;
    }
    m_started = true;
    Proceed([this] {
        m_view.Log(U("ゲームのアップデートを開始します。"));
        Enter(RunState::kCheck);
    });
}

void UpdateRun::Enter(RunState state) {
    m_state = state;
    switch (state) {
    case RunState::kCheck:
        BeginCheck();
        break;
    case RunState::kDownload:
        BeginDownload();
        break;
    case RunState::kApply:
        BeginApply();
        break;
    case RunState::kDone:
    case RunState::kFailed:
    case RunState::kInterrupted:
        End(state);
        break;
    case RunState::kStart:
    case RunState::kFinished:
        break;
    }
}

void UpdateRun::Proceed(std::function<void()> step) {
    if (m_questionOpen) {
        m_deferred = std::move(step);
        return;
    }
    step();
}

void UpdateRun::BeginCheck() {
    m_view.Log(U("ゲームの更新があるかを確認します。"));
    wxString version;
    if (!ReadInstalledVersion(version)) {
        m_view.Log(U("ゲームがインストールされていません。"));
        // Recorded, so that the end of the run can't take this for success.
        Fail(sr::kErrVersionMissing);
        return;
    }
    m_view.Log(wxString::Format(U("現在のバージョン : %s"), version));
    if (m_seenVersions.empty()) {
        m_seenVersions.insert(version);
    }
    wxString executable;
    if (!FindGameExecutableNamed(m_executableName, executable)) {
        Fail(sr::kErrInstallFileMissing);
        return;
    }
    m_patchUrl.clear();
    if (!m_check.Start([this, &executable](std::shared_ptr<sr::OwnerLink> link) {
            return m_services.makeVersionCheck(std::move(link), executable);
        })) {
        // The owner recorded 0x55 and told the player.
        FailUnrecorded();
        return;
    }
    m_view.PulseGauge();
}

void UpdateRun::OnCheckNotice(const VersionCheckNotice& notice) {
    if (m_cancelled) {
        return;
    }
    switch (notice.state) {
    case VersionCheckState::kNotStarted:
    case VersionCheckState::kCancelled:
        break;
    case VersionCheckState::kStarted:
        m_view.Log(U("現在バージョンを確認中です。\nしばらくお待ちください。"));
        break;
    case VersionCheckState::kNoExecutable:
    case VersionCheckState::kFailed:
    case VersionCheckState::kAnswered:
        Proceed([this, notice] { FinishCheck(notice); });
        break;
    }
}

void UpdateRun::FinishCheck(const VersionCheckNotice& notice) {
    m_check.Join();
    m_view.SetGauge(kCheckGaugeRange, 0);
    switch (notice.state) {
    case VersionCheckState::kNotStarted:
    case VersionCheckState::kStarted:
    case VersionCheckState::kCancelled:
        break;
    case VersionCheckState::kNoExecutable:
        m_view.Log(U("ファイルが見つかりません。\n再インストールを行ってください。"));
        FailUnrecorded();
        return;
    case VersionCheckState::kFailed:
        m_view.Log(wxString::Format(
            U("バージョンの確認に失敗しました。\nマシンがネットワークに接続されていないか\n"
              "チェックサーバーがダウンしています。\nしばらく時間をおいて再び試してください。\n"
              "ERROR : 0x%x"),
            notice.result.appError));
        LogCause(notice.result.networkCause);
        Fail(notice.result.appError);
        return;
    case VersionCheckState::kAnswered: {
        const VersionOffer offer = SplitVersionResult(notice.result.answer);
        m_patchDigest = offer.digest;
        m_patchVersion = offer.version;
        m_patchUrl = ChooseUrl(offer.urls, m_random);
        if (notice.result.returnCode == 0) {
            m_view.Log(U("ゲームは最新の状態です。"));
            Enter(RunState::kDone);
            return;
        }
        if (notice.result.returnCode == 1) {
            m_view.Log(U("新しいバージョンが見つかりました。"));
            if (OfferLoops(GameDigest(m_executableName))) {
                m_view.Log(wxString::Format(
                    U("更新が循環しています（バージョン %s）。更新を打ち切ります。"),
                    m_patchVersion));
                // The game stands at a version that a patch recorded; the
                // launcher comes back as after a patch that changed nothing.
                Record(sr::kErrUpdateInterrupted, wxString());
                Enter(RunState::kInterrupted);
                return;
            }
            Enter(RunState::kDownload);
            return;
        }
        if (notice.result.returnCode == 3) {
            m_view.Log(U("ファイルが壊れています。\n再インストールを行ってください。"));
            Fail(sr::kErrExecutableDamaged);
            return;
        }
        FailUnrecorded(); // a return code nobody knows
        return;
    }
    }
}

bool UpdateRun::OfferLoops(const wxString& gameDigest) {
    const bool gameSeen = !gameDigest.empty() && m_seenGames.count(gameDigest) > 0;
    const bool versionSeen = m_seenVersions.count(m_patchVersion) > 0;
    if (gameSeen || versionSeen) {
        wxLogStatus("UpdateRun: the service's chain of patches loops (game %s %s, version \"%s\" "
                    "%s): stopped",
                    gameDigest, gameSeen ? "seen" : "new", m_patchVersion,
                    versionSeen ? "seen" : "new");
        return true;
    }
    if (!gameDigest.empty()) {
        m_seenGames.insert(gameDigest);
    }
    m_seenVersions.insert(m_patchVersion);
    return false;
}

void UpdateRun::BeginDownload() {
    m_view.Log(U("更新ファイルのダウンロードを開始します。"));
    m_view.EnableButton();
    m_savedFile.clear();
    m_progress = std::make_shared<DownloadProgress>();
    std::string keyError;
    m_releaseKey = ReleaseKey();
    m_keyLoad = LoadReleaseKey(m_services.releaseKeyPath, m_releaseKey, keyError);
    if (m_keyLoad == KeyLoad::kUnusable) {
        // Whoever put a key there wants signed patches only: fail closed.
        wxLogStatus("UpdateRun: the release key %s is unusable (%s): no patch runs",
                    m_services.releaseKeyPath, keyError);
        FailDigest(StatementFaultLine(StatementFault::kKeyUnusable),
                   wxString::Format("the release key %s is unusable: %s", m_services.releaseKeyPath,
                                    keyError));
        return;
    }
    if (m_keyLoad == KeyLoad::kAbsent) {
        wxLogStatus("UpdateRun: the patch is unsigned (no release key at \"%s\")",
                    m_services.releaseKeyPath);
    }
    if (m_downloadFolder.empty()) {
        // No private folder for this run: nothing is written anywhere else.
        FinishDownload(DownloadFailure(sr::kErrPatchNotSaved));
        return;
    }
    const DownloadRequest request{m_patchUrl, m_downloadFolder, m_patchDigest, m_progress,
                                  m_keyLoad == KeyLoad::kLoaded};
    if (!m_download.Start([this, &request](std::shared_ptr<sr::OwnerLink> link) {
            return m_services.makeDownload(std::move(link), request);
        })) {
        // The owner recorded 0x55 and told the player.
        FinishDownload(DownloadFailure(sr::kErrThreadNotCreated));
        return;
    }
    m_display.Begin(m_progress);
}

void UpdateRun::OnDownloadNotice(const FileDownloadNotice& notice) {
    if (m_cancelled) {
        return;
    }
    switch (notice.state) {
    case FileDownloadState::kNotStarted:
    case FileDownloadState::kCancelled:
        break;
    case FileDownloadState::kReceiving:
        // The display samples the figures on its own period; this only lets
        // the worker queue its next progress notice.
        m_progress->EventHandled();
        break;
    case FileDownloadState::kSaved:
    case FileDownloadState::kFailed:
        m_display.Stop(true);
        Proceed([this, notice] { FinishDownload(notice); });
        break;
    }
}

void UpdateRun::FinishDownload(const FileDownloadNotice& notice) {
    m_download.Join();
    const FileDownloadJob::Result& result = notice.result;
    if (notice.state == FileDownloadState::kSaved) {
        m_savedFile = result.savedPath;
        Enter(RunState::kApply);
        return;
    }
    if (result.appError == sr::kErrPatchDigest) {
        FailDigest(result.noStatement ? StatementFaultLine(StatementFault::kMissing)
                                      : "  " + result.detail,
                   result.detail);
        return;
    }
    m_view.Log(U("ファイルのダウンロードに失敗しました。"));
    if (result.appError == sr::kErrPatchNotOpened || result.appError == sr::kErrPatchIncomplete) {
        // Only the cause line tells where the last request went.
        LogCause(result.networkCause);
        Fail(result.appError);
        return;
    }
    if (result.appError == sr::kErrPatchNotSaved && !result.fullFolder.empty()) {
        m_view.Log(sr::http::DiskFullCauseLine(result.fullFolder));
        Fail(result.appError);
        return;
    }
    Fail(result.appError, result.detail);
}

void UpdateRun::BeginApply() {
    if (m_savedFile.empty() || !wxFileName::FileExists(m_savedFile)) {
        m_view.Log(U("ファイルのダウンロードに失敗しました。"));
        Fail(sr::kErrPatchNotSaved);
        return;
    }
    m_gameBefore = GameDigest(m_executableName);
    if (m_keyLoad == KeyLoad::kLoaded && !StatementHolds()) {
        return;
    }
    m_view.Log(U("更新を開始します。"));
    m_patchRunning =
        m_services.patch->Start(m_savedFile, [this](int status) { OnPatchEnded(status); });
    if (!m_patchRunning) {
        // A patch that can't run has changed nothing.
        OnPatchEnded(0);
    }
}

bool UpdateRun::StatementHolds() {
    const wxString statementFile = m_savedFile + ".sig";
    std::string text;
    std::string why;
    StatementFault fault = StatementFault::kMissing;
    const wxULongLong size = wxFileName::GetSize(m_savedFile);
    if (wxFileName::GetSize(statementFile).GetValue() > kMaxStatementBytes ||
        !platform::ReadWholeFile(platform::PathFromWx(statementFile), text)) {
        why = "the patch statement was not saved";
    } else {
        const StatementExpectation expected{m_gameBefore.utf8_string(), m_patchDigest.utf8_string(),
                                            size == wxInvalidSize ? 0 : size.GetValue(),
                                            m_patchVersion.utf8_string()};
        if (CheckPatchStatement(text, m_releaseKey, expected, why, &fault)) {
            wxLogStatus("UpdateRun: the patch statement was checked: signed by the release key "
                        "%s, for game %s, patch %s, version \"%s\"",
                        m_services.releaseKeyPath, m_gameBefore, m_patchDigest, m_patchVersion);
            return true;
        }
    }
    wxLogStatus("UpdateRun: %s: the patch does not run", why);
    RemoveSavedPatch();
    FailDigest(StatementFaultLine(fault), wxString::FromUTF8(why));
    return false;
}

void UpdateRun::RemoveSavedPatch() {
    if (m_savedFile.empty()) {
        return;
    }
    for (const wxString& file : {m_savedFile, m_savedFile + ".sig"}) {
        if (wxFileName::FileExists(file) && !wxRemoveFile(file)) {
            wxLogStatus("UpdateRun: the patch \"%s\" was not removed", file);
        }
    }
    m_savedFile.clear();
}

void UpdateRun::OnPatchEnded(int status) {
    m_patchRunning = false;
    // A patch runs once: it goes as soon as it has ended, rather than piling
    // up round after round until the run's folder goes.
    RemoveSavedPatch();
    // Judged at once, also while the question is open or after a cancel:
    // a patch that has run may have changed the game, and the installed
    // version must say so whatever the player answers.
    const RunState next = JudgePatch(status);
    if (m_cancelled) {
        FinishCancel();
        return;
    }
    Proceed([this, next] { Enter(next); });
}

RunState UpdateRun::JudgePatch(int status) {
    if (GameDigest(m_executableName) == m_gameBefore) {
        Record(sr::kErrUpdateInterrupted, wxString());
        wxString game;
        if (status == 0 || !FindGameExecutableNamed(m_executableName, game)) {
            return RunState::kInterrupted;
        }
        // A patch that failed on a full disk is no interruption: the player
        // must learn where the room is lacking. The code stays 0x61, since
        // the game is as it was and the launcher may come back.
        const wxFileName executable(game);
        wxFileName folder(executable.GetPath(), wxString());
        folder.MakeAbsolute();
        const wxString path = folder.GetPath();
        const wxULongLong size = executable.GetSize();
        if (!m_services.lacksRoom ||
            !m_services.lacksRoom(path.utf8_string(),
                                  size == wxInvalidSize ? 0 : size.GetValue())) {
            return RunState::kInterrupted;
        }
        wxLogStatus("UpdateRun: the patch failed (status %d) with \"%s\" (nearly) full", status,
                    path);
        m_view.Log(U("更新ファイルの実行に失敗しました。"));
        m_view.Log(sr::http::DiskFullCauseLine(path));
        m_failureCode = sr::kErrUpdateInterrupted;
        return RunState::kFailed;
    }
    if (!WriteInstalledVersion(m_patchVersion)) {
        wxLogStatus("UpdateRun::JudgePatch: the installed version \"%s\" was not recorded",
                    m_patchVersion);
    }
    m_patchUrl.clear();
    return RunState::kCheck;
}

void UpdateRun::Record(int code, const wxString& text) {
    sr::SetAppError(code, text);
    m_resultCode = code;
}

void UpdateRun::Fail(int code, const wxString& text) {
    Record(code, text);
    m_failureCode = code;
    Enter(RunState::kFailed);
}

void UpdateRun::LogCause(const sr::http::NetFailure& failure) {
    // The cause of a network failure, as its own line below the message.
    if (const wxString cause = sr::http::CauseLine(failure); !cause.empty()) {
        m_view.Log(cause);
    }
}

void UpdateRun::FailDigest(const wxString& shown, const wxString& recorded) {
    m_view.Log(U("ダウンロードファイルのMD5が一致しません。"));
    m_view.Log(shown);
    m_view.Log(U("ファイルのダウンロードに失敗しました。"));
    Fail(sr::kErrPatchDigest, recorded);
}

void UpdateRun::FailUnrecorded() {
    m_failureCode = sr::GetAppErrorCode();
    m_resultCode = m_failureCode;
    Enter(RunState::kFailed);
}

void UpdateRun::End(RunState state) {
    switch (state) {
    case RunState::kDone:
        m_view.Log(U("更新が終了しました。"));
        break;
    case RunState::kFailed:
        m_view.Log(wxString::Format(U("更新に失敗しました。 ERROR : 0x%x"), m_failureCode));
        break;
    case RunState::kInterrupted:
        m_view.Log(U("更新を中断しました。"));
        break;
    case RunState::kStart:
    case RunState::kCheck:
    case RunState::kDownload:
    case RunState::kApply:
    case RunState::kFinished:
        break;
    }
    m_view.ShowEnded();
    m_state = RunState::kFinished;
}

void UpdateRun::RequestCancel() {
    if (m_questionOpen || m_cancelled || Ended()) {
        return;
    }
    m_questionOpen = true;
    const bool yes = m_view.AskCancel(m_patchRunning);
    m_questionOpen = false;
    std::function<void()> held = std::move(m_deferred);
    m_deferred = nullptr;
    if (yes) {
        Interrupt();
    } else if (held) {
        held();
    }
}

void UpdateRun::Interrupt() {
    m_cancelled = true;
    Record(sr::kErrUpdateInterrupted, wxString());
    wxLogStatus("UpdateRun::Interrupt: the player gave the update up in state %d",
                static_cast<int>(m_state));
    m_display.Stop(false);
    // Whatever they would still report is dropped unread.
    m_check.Stop();
    m_download.Stop();
    if (m_patchRunning) {
        // A patch is never stopped: cut between two of its writes it would
        // leave the game half-written. Its end is judged like any other
        // (OnPatchEnded), so that the recorded version names the game on
        // disk, and only then does the run stop.
        m_view.Log(U("実行中の更新ファイルの終了を待っています。"));
        m_view.DisableButton();
        return;
    }
    FinishCancel();
}

void UpdateRun::FinishCancel() {
    m_state = RunState::kFinished;
    m_view.CloseWindow();
}
