// The main window's start-up sequence: the version check on the first idle
// event, the hand-over to the updater when the service knows a newer version,
// then the automatic sign-in or the offline state; and the game results pool,
// loaded after the automatic sign-in and saved when the window goes.
#include "common/app_error.h"
#include "common/registry_store.h"
#include "common/versioncheck/version_check_thread.h"
#include "common/worker/owner_link.h"
#include "launcher/src/core/game_status_pool.h"
#include "launcher/src/core/install_check.h"
#include "launcher/src/ui/main_frame.h"
#include "launcher/src/ui/worker_calls.h"
#include "launcher/src/ui/worker_wait.h"

#include <string>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace {

// The return codes of an answered version check.
constexpr long kVersionCurrent = 0;
constexpr long kVersionNewer = 1;
constexpr long kVersionUnknownExecutable = 3;

// Our version check state when the user gave up waiting.
constexpr int kVersionCheckCancelled = 5;

void ShowMessage(wxWindow* parent, const wxString& caption, const wxString& message, long icon) {
    wxMessageDialog dialog(parent, message, caption, wxOK | icon);
    dialog.ShowModal();
}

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

void MainFrame::OnIdle(wxIdleEvent& event) {
    // The reinstall message runs a modal loop that sends idle events too; a
    // window that is closing starts nothing.
    if (!m_started && m_installationOk) {
        m_started = true;
        if (m_skipUpdate) {
            if (SignIn(true)) {
                LoadResultsPool();
            }
        } else if (!StartCheckVersion()) {
            Close(true);
            return;
        } else if (m_versionCheckState != kVersionCheckAnswered) {
            // No answer, or the user stopped waiting: offline, without trying
            // to sign in to a service that didn't answer.
            UpdateSignInState(false, wxString());
        } else if (SignIn(true)) {
            LoadResultsPool();
        }
    }

    // Only on a change: setting the cursor walks every window.
    const bool busy = m_webView && m_webView->IsBusy();
    if (busy != m_busyCursorShown) {
        m_busyCursorShown = busy;
        wxSetCursor(busy ? wxCursor(wxCURSOR_ARROWWAIT) : wxNullCursor);
    }
    event.Skip();
}

void MainFrame::OnVersionCheckEvent(wxThreadEvent& event) {
    // The event's text (the next patch) is the updater's business.
    m_versionCheckState = event.GetInt();
    m_versionCheckCode = event.GetExtraLong();
}

bool MainFrame::StartCheckVersion() {
    wxString gamePath;
    if (!FindGameExecutable(gamePath)) {
        return false; // gone since the installation check: the same failure, no message
    }

    // A link of this check only, cut when the wait ends.
    const auto link = sr::OwnerLink::Create(this);
    m_versionCheckState = 0;
    if (!StartWorker(new VersionCheckThread(link, gamePath, VersionCheckCallForWorkers()))) {
        return false;
    }

    {
        wxProgressDialog wait(
            wxString::FromUTF8("最新バージョンの確認"),
            wxString::FromUTF8("現在バージョンを確認中です。\n\nしばらくお待ちください。"), 100,
            this, wxPD_APP_MODAL | wxPD_SMOOTH);
        for (;;) {
            if (m_versionCheckState == kVersionCheckNoExecutable ||
                m_versionCheckState == kVersionCheckFailed ||
                m_versionCheckState == kVersionCheckAnswered) {
                break;
            }
            // The dialog has no abort button; should the toolkit still report
            // a stop, the user confirms it first.
            if (!wait.Pulse()) {
                wxMessageDialog confirm(
                    this, wxString::FromUTF8("現在の処理をキャンセルしますがよろしいですか？"),
                    wxString::FromUTF8("キャンセルの確認"), wxYES_NO | wxICON_QUESTION);
                const bool cancel = confirm.ShowModal() == wxID_YES;
                wait.Resume();
                if (cancel) {
                    m_versionCheckState = kVersionCheckCancelled;
                    break;
                }
            }
            PauseBetweenPolls();
        }
    }
    link->Detach();
    Enable();
    wxLogStatus("version check: state %d, return code %ld, error 0x%x", m_versionCheckState,
                m_versionCheckCode, sr::GetAppErrorCode());

    const long icon = wxICON_EXCLAMATION;
    switch (m_versionCheckState) {
    case kVersionCheckNoExecutable:
        ShowMessage(
            this, wxString::FromUTF8("ファイルが見つかりません"),
            wxString::FromUTF8("ファイルが見つかりません。\n\n再インストールを行ってください。"),
            icon);
        return false;
    case kVersionCheckFailed:
        ShowMessage(
            this, wxString::FromUTF8("バージョンの確認に失敗しました"),
            wxString::Format(
                wxString::FromUTF8("サーバーから応答がありませんでした。\n\nマシンがネットワー"
                                   "クに接続されていないか\nサーバーがダウンしています。\n時間"
                                   "をおいて再び試してください。\nERROR : 0x%x"),
                sr::GetAppErrorCode()),
            icon);
        return true;
    case kVersionCheckAnswered:
        break;
    default: // cancelled
        return true;
    }

    switch (m_versionCheckCode) {
    case kVersionCurrent:
        return true;
    case kVersionNewer:
        ShowMessage(
            this, wxString::FromUTF8("新しいバージョンが見つかりました"),
            wxString::FromUTF8("現在のバージョンより新しいバージョンが見つかりました。\n現在"
                               "起動中のクライアントを終了してアップデートを開始します。"),
            wxICON_INFORMATION);
        StartUpdater();
        return false;
    case kVersionUnknownExecutable:
        ShowMessage(
            this, wxString::FromUTF8("ファイルが壊れています"),
            wxString::FromUTF8("ファイルが壊れています。\n\n再インストールを行ってください。"),
            icon);
        return false;
    default:
        return false;
    }
}

void MainFrame::StartUpdater() {
    // The updater replaces our files, so it must not find us in its way: we
    // close right after this. The working directory goes back to where we
    // were started, which is where the updater lives.
    wxSetWorkingDirectory(m_startFolder);
    const std::wstring updater = m_updaterPath.ToStdWstring();
    const std::wstring ownPath = OwnPathForUpdater(m_ownPath, m_startFolder).ToStdWstring();
    // An argument vector, never a command line: no shell sees the paths.
    const wchar_t* argv[] = {updater.c_str(), ownPath.c_str(), nullptr};
    const long pid = wxExecute(argv, wxEXEC_ASYNC);
    wxLogStatus("updater %s %s: pid %ld", m_updaterPath, wxString(ownPath), pid);
}

void MainFrame::LoadResultsPool() {
    GameStatusPool::GetInstance().loadPool();
    ReadRegValue("LastSignInUser", m_poolLoadedFor);
}

void MainFrame::SaveResultsPool() {
    // The file is rewritten whole from the pool. When this run hasn't taken in
    // the current user's file (offline start, another user signed in since),
    // its results are taken in first, so the save adds to them instead of
    // wiping them out.
    wxString user;
    ReadRegValue("LastSignInUser", user);
    if (user != m_poolLoadedFor) {
        LoadResultsPool();
    }
    GameStatusPool::GetInstance().savePool();
}
