/*
 * Drives the save-data dialog through the view, against the services it was given. Start resets
 * the buttons and, with a session key, starts a list job whose notices come back through
 * OnListNotice to show the cloud time and enable the buttons. PushUpload and PushDownload ask the
 * player first, refresh m_saveFolder, and run a worker thread behind an abortable wait. When the
 * wait ends, they report the notice their job owner (m_upload, m_download) kept last. Failures
 * record their app error code before any message is shown, so the message can read it.
 */
#include "launcher/src/core/savedata/save_data_flow.h"

#include "common/app_error.h"
#include "common/endpoints/service_calls.h"
#include "common/http/failure_cause.h"
#include "common/utf8_text.h"
#include "common/worker/run_behind_wait.h"
#include "launcher/src/core/savedata/disk_full_message.h"
#include "launcher/src/core/user_folders.h"

#include <memory>
#include <utility>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

using Button = SaveDataView::Button;
using Icon = SaveDataView::Icon;

using sr::U;

// A format string: the %x takes the code that Recorded returns, so both upload and download
// request failures show the app error code in hex.
const char kOffline[] = "マシンがネットワークに接続されていないか\nサーバーがダウンしています。\n"
                        "時間をおいて再度サインインして下さい。\nERROR : 0x%x";
const char kUnpackFailedCaption[] = "データの展開に失敗しました";
const char kExpired[] = "サインイン情報が失効しています。\n再度サインインして下さい。";

// A wait of the upload or download: the player may abort it.
sr::WaitOptions AbortableWait(const char* title, const char* message) {
    // canAbort lets the player stop the wait, which RunBehindWait reports as kStopped.
    sr::WaitOptions wait;
    wait.title = U(title);
    wait.message = U(message);
    wait.canAbort = true;
    return wait;
}

// Records the code of a job's failure where the player's messages read it.
int Recorded(int appError) {
    // Zero means the job carried no code, so the recorded error is left as it is; the zero is
    // still returned, and kOffline then shows 0x0.
    if (appError != 0) {
        sr::SetAppError(appError, wxString());
    }
    return appError;
}

// The player's line for the network failure that a job's result carried.
template <class Result> wxString CauseOf(const Result& result) {
    // A template, so one helper serves the list, upload and download results alike: each carries
    // its own networkCause.
    return sr::http::CauseLine(result.networkCause);
}

} // namespace

// The notice handler is registered here, before Start can launch the list job. GetSaveFolder fills
// m_saveFolder before any thread factory captures it.
SaveDataFlow::SaveDataFlow(SaveDataView& view, const SaveDataServices& services,
                           const wxString& sessionKey, const wxString& userName)
    : m_view(view), m_services(services), m_sessionKey(sessionKey), m_userName(userName) {
    GetSaveFolder(m_saveFolder);
    m_list.OnNotice([this](const SaveListNotice& notice) { OnListNotice(notice); });
}

void SaveDataFlow::ShowStatus(const wxString& text, const wxString& cause) {
    wxLogStatus("cloud status: %s", text);
    m_view.SetStatusText(text);
    m_view.SetStatusCause(cause);
}

// Besides answering, this refreshes m_saveFolder. PushUpload and PushDownload call it and ignore
// the answer only so that the thread is built with the current path.
bool SaveDataFlow::SaveFolderExists() {
    return GetSaveFolder(m_saveFolder);
}

// Close stays off until the list answers or fails (re-enabled at the end of OnListNotice), or at
// once when there is no session key. Reset depends only on the local save folder, and Recover on
// the anonymous folder existing.
void SaveDataFlow::Start() {
    m_view.EnableButton(Button::kClose, false);
    m_view.EnableButton(Button::kUpload, false);
    m_view.EnableButton(Button::kDownload, false);
    m_view.EnableButton(Button::kReset, SaveFolderExists());
    ShowStatus(U("*クラウドデータの確認中*"));
    m_view.EnableButton(Button::kRecover, wxFileName::DirExists(GetAnonymousFolder()));
    if (m_sessionKey.empty()) {
        ShowFailureState();
        m_view.EnableButton(Button::kClose, true);
        return;
    }
    // A thread that can't be made leaves the checking state (and 85 with its log line).
    StartList();
}

// False when the job couldn't be started. It is also called after a successful upload, so that the
// shown cloud time follows the new data.
bool SaveDataFlow::StartList() {
    return m_list.Start([this](std::shared_ptr<sr::OwnerLink> link) {
        return std::make_unique<GetSaveDataListThread>(std::move(link), m_sessionKey,
                                                       sr::endpoints::kGameProduct, m_userName,
                                                       m_services.list);
    });
}

void SaveDataFlow::ShowFailureState(const wxString& cause) {
    ShowStatus(U("*データの取得に失敗しました*"), cause);
    m_view.EnableButton(Button::kUpload, false);
    m_view.EnableButton(Button::kDownload, false);
}

// kFailed records the code and shows the network cause. An answer with a nonzero return code shows
// the failure state without any cause.
void SaveDataFlow::OnListNotice(const SaveListNotice& notice) {
    switch (notice.state) {
    case SaveListState::kFailed:
        Recorded(notice.result.appError);
        ShowFailureState(CauseOf(notice.result));
        break;
    case SaveListState::kAnswered:
        if (notice.result.returnCode != 0) {
            ShowFailureState();
            break;
        }
        m_cloudTime = notice.result.updatedAt;
        // An updatedAt below 1 is taken as no cloud data. Any other value is read as Unix time and
        // shown in local time, and only then is Download enabled.
        if (m_cloudTime < 1) {
            ShowStatus(U("*クラウドにデータはありません。*"));
        } else {
            m_view.EnableButton(Button::kDownload, true);
            const wxDateTime when(static_cast<time_t>(m_cloudTime));
            ShowStatus(wxString::Format(U("最終更新日:%s"), when.Format("%Y-%m-%d %H:%M:%S")));
        }
        // Upload needs both an answered list and an existing local save folder.
        m_view.EnableButton(Button::kUpload, SaveFolderExists());
        break;
    // These states return before Close is re-enabled, so only kFailed and kAnswered enable it.
    case SaveListState::kNotStarted:
    case SaveListState::kStarted:
    case SaveListState::kCancelled:
        return;
    }
    m_view.EnableButton(Button::kClose, true);
}

void SaveDataFlow::PushUpload() {
    if (!m_view.AskYesNo(U("アップロードの確認"),
                         U("ローカルのセーブデータをアップロードします。\n"
                           "注意：ネットワーク上のセーブデータは上書きされます！"))) {
        return;
    }
    SaveFolderExists();
    const sr::WaitEnd end = sr::RunBehindWait(
        m_upload, m_view,
        AbortableWait("アップロード中です",
                      "現在セーブデータをアップロード中です。\n\nしばらくお待ちください。"),
        [this](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<SaveUploadThread>(
                std::move(link), m_sessionKey, m_saveFolder, sr::endpoints::kGameProduct,
                m_services.upload, m_services.timings.workerMinimumMs);
        });
    switch (end) {
    case sr::WaitEnd::kDone:
        ReportUpload(m_upload.Last());
        break;
    case sr::WaitEnd::kStopped:    // the player's abort: nothing of the upload is shown
    case sr::WaitEnd::kViewGone:   // nobody to tell
    case sr::WaitEnd::kNotStarted: // 85 and its error record, from the job's owner
        break;
    }
}

// The pack failure records its code, but its message doesn't show it; the request failure formats
// the code into kOffline. A return code outside 0 to 5 shows no message at all.
void SaveDataFlow::ReportUpload(const SaveUploadNotice& notice) {
    const wxString failed = U("アップロードに失敗しました");
    const SaveUploadJob::Result& result = notice.result;
    const long code = result.returnCode;
    switch (notice.state) {
    case SaveUploadState::kPackFailed:
        Recorded(result.appError);
        m_view.ShowMessage(failed, U("ローカルのセーブデータに問題があります。"), Icon::kWarning);
        break;
    case SaveUploadState::kRequestFailed:
        m_view.ShowMessageWithCause(failed,
                                    wxString::Format(U(kOffline), Recorded(result.appError)),
                                    Icon::kWarning, CauseOf(result));
        break;
    case SaveUploadState::kAnswered:
        if (code == 0) {
            // When the list can't be restarted, the success message is skipped, and the job owner
            // has already handled the start failure.
            if (!StartList()) {
                return;
            }
            m_view.ShowMessage(U("アップロードに成功しました"),
                               U("セーブデータのアップロードが正常に完了しました。"),
                               Icon::kInformation);
        } else if (code >= 1 && code <= 3) {
            // Codes 1 to 3 share one message that shows the code itself.
            m_view.ShowMessage(
                failed,
                wxString::Format(U("セーブデータの転送中にエラーが発生しました。\nERROR:%d"),
                                 static_cast<int>(code)),
                Icon::kWarning);
        } else if (code == 4) {
            m_view.ShowMessage(failed, U(kExpired), Icon::kWarning);
        } else if (code == 5) {
            m_view.ShowMessage(failed, U("原因不明のエラーが発生しました。"), Icon::kWarning);
        }
        break;
    case SaveUploadState::kNotStarted:
    case SaveUploadState::kStarted:
    case SaveUploadState::kCancelled:
        break;
    }
}

void SaveDataFlow::PushDownload() {
    if (!m_view.AskYesNo(U("ダウンロードの確認"),
                         U("ネットワークからセーブデータをダウンロードします。\n"
                           "注意：ローカルのセーブデータは上書きされます！"))) {
        return;
    }
    SaveFolderExists();
    const sr::WaitEnd end = sr::RunBehindWait(
        m_download, m_view,
        AbortableWait("ダウンロード中です",
                      "現在セーブデータをダウンロード中です。\n\nしばらくお待ちください。"),
        [this](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<SaveDownloadThread>(
                std::move(link), m_sessionKey, m_saveFolder, sr::endpoints::kGameProduct,
                m_userName, m_services.limits, m_services.download, m_services.unpack,
                m_services.timings.workerMinimumMs);
        });
    // Read before the switch, because kStopped consults it as well as kDone.
    const SaveDownloadNotice& result = m_download.Last();
    switch (end) {
    case sr::WaitEnd::kDone:
        ReportDownload(result);
        break;
    case sr::WaitEnd::kStopped:
        // The abort wins, unless it came too late: a save folder that was
        // replaced meanwhile is not kept a secret.
        if (result.state == SaveDownloadState::kFinished && result.result.returnCode == 0) {
            ReportDownload(result);
        }
        break;
    case sr::WaitEnd::kViewGone:
    case sr::WaitEnd::kNotStarted:
        // These end without refreshing the buttons: the view is gone, or no thread ran that could
        // have touched the folder.
        return;
    }
    // A finished or stopped download may have replaced or created the save folder, so Upload and
    // Reset are worked out again.
    RefreshLocalButtons();
}

void SaveDataFlow::ReportDownload(const SaveDownloadNotice& notice) {
    const wxString failed = U("ダウンロードに失敗しました");
    const SaveDownloadJob::Result& result = notice.result;
    const long code = result.returnCode;
    switch (notice.state) {
    case SaveDownloadState::kRequestFailed:
        m_view.ShowMessageWithCause(failed,
                                    wxString::Format(U(kOffline), Recorded(result.appError)),
                                    Icon::kWarning, CauseOf(result));
        break;
    case SaveDownloadState::kUnpackFailed:
        Recorded(result.appError);
        m_view.ShowMessage(U(kUnpackFailedCaption),
                           U("セーブデータが正常に展開できませんでした。\n"
                             "ダウンロードデータに何らかの問題があります。"),
                           Icon::kWarning);
        break;
    case SaveDownloadState::kDiskFull:
        // The cloud data is fine: the save folder's disk has no room for it.
        Recorded(result.appError);
        // fullFolder, carried by the job's result, names the folder whose disk ran out of room,
        // for the cause line.
        m_view.ShowMessageWithCause(U(kUnpackFailedCaption), SaveDataNotWrittenText(),
                                    Icon::kWarning, SaveFolderDiskFullCause(result.fullFolder));
        break;
    case SaveDownloadState::kFinished:
        if (code == 0) {
            m_view.ShowMessage(U("ダウンロードに成功しました"),
                               U("セーブデータのダウンロードおよび展開が正常に完了しました。"),
                               Icon::kInformation);
        } else if (code == 1 || code == 2) {
            m_view.ShowMessage(failed, U(kExpired), Icon::kWarning);
        } else if (code == 3) {
            m_view.ShowMessage(failed, U("指定されたスロットにセーブデータが存在しません。"),
                               Icon::kWarning);
        } else if (code == 4 || code == 5) {
            m_view.ShowMessage(failed, U("ネットワーク上のセーブデータが壊れています。"),
                               Icon::kWarning);
        }
        break;
    case SaveDownloadState::kNotStarted:
    case SaveDownloadState::kStarted:
    case SaveDownloadState::kCancelled:
        break;
    }
}

// Upload also needs a session key; Reset needs only the local folder. Download is left alone,
// since it depends on what the list found in the cloud.
void SaveDataFlow::RefreshLocalButtons() {
    const bool exists = SaveFolderExists();
    m_view.EnableButton(Button::kUpload, !m_sessionKey.empty() && exists);
    m_view.EnableButton(Button::kReset, exists);
}
