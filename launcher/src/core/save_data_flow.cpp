/*
 * Drives the data management dialog on the GUI thread. Start sets the buttons and status and
 * starts the list worker, whose notices reach OnListEvent through the dialog's event loop.
 * PushUpload and PushDownload ask first, then RunBehindWait starts a worker and runs the view's
 * abortable wait until the event handlers have moved the shared state field to an end state, and
 * the matching Report method shows the message. Each worker kind has its own link member, cut
 * before a new run of that kind, after each wait and in the destructor.
 */
#include "launcher/src/core/save_data_flow.h"

#include "common/endpoints/service_calls.h"
#include "launcher/src/core/user_folders.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

using Button = SaveDataView::Button;
using Icon = SaveDataView::Icon;

// The message texts are UTF-8 literals and are converted here.
wxString U(const char* text) {
    return wxString::FromUTF8(text);
}

// A format whose %x takes the recorded error code, e.g. 255 is shown as 0xff.
const char kOffline[] = "マシンがネットワークに接続されていないか\nサーバーがダウンしています。\n"
                        "時間をおいて再度サインインして下さい。\nERROR : 0x%x";
const char kExpired[] = "サインイン情報が失効しています。\n再度サインインして下さい。";

// Lets what the workers queued before their links were cut be applied now,
// rather than in the middle of the next run. The application's dispatch: the
// handler's own insists that something be pending.
void DispatchPending() {
    // Does nothing when no application object exists.
    if (wxAppConsole* app = wxAppConsole::GetInstance()) {
        app->ProcessPendingEvents();
    }
}

// The worker holds its own copy of the link, so the link is detached first; dropping this
// reference alone wouldn't cut it.
void Cut(std::shared_ptr<sr::OwnerLink>& link) {
    if (link) {
        link->Detach();
        link.reset();
    }
}

// Starts a worker with a fresh link of `owner` and waits behind the view's
// progress dialog until `state` is one of `ends` or the player aborts
// (kCancelled). The link is cut as soon as the wait ends, and what the worker
// queued before the cut can't change the outcome. False when the worker
// couldn't be started (85 recorded, its log line written).
template <class State>
bool RunBehindWait(wxEvtHandler* owner, SaveDataView& view, std::shared_ptr<sr::OwnerLink>& link,
                   State& state,
                   const std::function<sr::Worker*(std::shared_ptr<sr::OwnerLink>)>& make,
                   const char* title, const char* message, std::initializer_list<State> ends) {
    // Cutting the earlier link of the same kind keeps an older worker from answering into this
    // run.
    Cut(link);
    link = sr::OwnerLink::Create(owner);
    // Setting kStarted before the worker runs keeps the wait from ending at once on an end state
    // left over from the previous run.
    state = State::kStarted;
    // When the start fails the state stays kStarted and the caller reports nothing.
    if (!sr::Worker::Start(make(link))) {
        link.reset();
        return false;
    }
    sr::WaitOptions wait;
    wait.title = U(title);
    wait.message = U(message);
    wait.canAbort = true;
    // The view polls this predicate; `state` changes only as the handlers run while the wait
    // dispatches events.
    const bool finished = view.RunWait(wait, [&state, ends] {
        return std::find(ends.begin(), ends.end(), state) != ends.end();
    }) == sr::WaitEnd::kDone;
    Cut(link);
    // The outcome is taken before the queued notices are dispatched; an aborted wait becomes
    // kCancelled.
    const State outcome = finished ? state : State::kCancelled;
    DispatchPending();
    // Reassigned after DispatchPending, since handlers run there may have written `state` again.
    state = outcome;
    return true;
}

} // namespace

SaveDataFlow::SaveDataFlow(SaveDataView& view, const SaveDataServices& services,
                           const wxString& sessionKey, const wxString& userName)
    : m_view(view), m_services(services), m_sessionKey(sessionKey), m_userName(userName) {
    // The save folder is looked up at once; the three workers are told apart by their event
    // identifiers, the list also by its own event type.
    GetSaveFolder(m_saveFolder);
    Bind(EVT_SAVE_DATA_LIST, &SaveDataFlow::OnListEvent, this, sr::events::kSaveList);
    Bind(wxEVT_THREAD, &SaveDataFlow::OnUploadEvent, this, sr::events::kSaveUpload);
    Bind(wxEVT_THREAD, &SaveDataFlow::OnDownloadEvent, this, sr::events::kSaveDownload);
}

SaveDataFlow::~SaveDataFlow() {
    Cut(m_listLink);
    Cut(m_upLink);
    Cut(m_downLink);
}

void SaveDataFlow::ShowStatus(const wxString& text) {
    wxLogStatus("cloud status: %s", text);
    m_view.SetStatusText(text);
}

bool SaveDataFlow::SaveFolderExists() {
    return GetSaveFolder(m_saveFolder);
}

void SaveDataFlow::Start() {
    m_view.EnableButton(Button::kClose, false);
    m_view.EnableButton(Button::kUpload, false);
    m_view.EnableButton(Button::kDownload, false);
    // Reset needs a local save folder; recovery needs the anonymous folder.
    m_view.EnableButton(Button::kReset, SaveFolderExists());
    ShowStatus(U("*クラウドデータの確認中*"));
    m_view.EnableButton(Button::kRecover, wxFileName::DirExists(GetAnonymousFolder()));
    // With no session key there is no list request: the failure status is shown and only Close is
    // enabled.
    if (m_sessionKey.empty()) {
        ShowFailureState();
        m_view.EnableButton(Button::kClose, true);
        return;
    }
    // A thread that can't be made leaves the checking state (and 85 with its log line).
    StartList();
}

bool SaveDataFlow::StartList() {
    Cut(m_listLink);
    m_listLink = sr::OwnerLink::Create(this);
    // kNotStarted rather than kStarted: the worker's own first notice sets kStarted.
    m_listState = SaveListState::kNotStarted;
    if (!sr::Worker::Start(new GetSaveDataListThread(
            m_listLink, m_sessionKey, sr::endpoints::kGameProduct, m_userName, m_services.list))) {
        m_listLink.reset();
        return false;
    }
    return true;
}

void SaveDataFlow::ShowFailureState() {
    ShowStatus(U("*データの取得に失敗しました*"));
    m_view.EnableButton(Button::kUpload, false);
    m_view.EnableButton(Button::kDownload, false);
}

void SaveDataFlow::OnListEvent(GetSaveDataListThread::MyEvent& event) {
    const SaveListNotice notice = DecodeSaveListNotice(event);
    m_listState = notice.state;
    m_listCode = notice.extra;
    // Close is enabled only after an end notice; the two early states return before it.
    switch (notice.state) {
    case SaveListState::kFailed:
        ShowFailureState();
        break;
    case SaveListState::kAnswered:
        // An answer with a nonzero return code is shown as a failure too.
        if (notice.extra != 0) {
            ShowFailureState();
            break;
        }
        m_cloudTime = event.GetTime();
        // Times below 1 mean no cloud data; the worker sends 0 when the reply had none.
        if (m_cloudTime < 1) {
            ShowStatus(U("*クラウドにデータはありません。*"));
        } else {
            m_view.EnableButton(Button::kDownload, true);
            const wxDateTime when(static_cast<time_t>(m_cloudTime));
            ShowStatus(wxString::Format(U("最終更新日:%s"), when.Format("%Y-%m-%d %H:%M:%S")));
        }
        // Upload becomes possible only after an answer, and only when a local save folder exists.
        m_view.EnableButton(Button::kUpload, SaveFolderExists());
        break;
    case SaveListState::kNotStarted:
    case SaveListState::kStarted:
        return;
    }
    m_view.EnableButton(Button::kClose, true);
}

void SaveDataFlow::OnUploadEvent(wxThreadEvent& event) {
    const SaveUploadNotice notice = DecodeSaveUploadNotice(event);
    // Only records the notice; RunBehindWait's predicate reads the state.
    m_uploadState = notice.state;
    m_uploadCode = notice.extra;
    m_uploadError = notice.appError;
}

void SaveDataFlow::OnDownloadEvent(wxThreadEvent& event) {
    const SaveDownloadNotice notice = DecodeSaveDownloadNotice(event);
    m_downloadState = notice.state;
    m_downloadCode = notice.extra;
    m_downloadError = notice.appError;
}

void SaveDataFlow::PushUpload() {
    if (!m_view.AskYesNo(U("アップロードの確認"),
                         U("ローカルのセーブデータをアップロードします。\n"
                           "注意：ネットワーク上のセーブデータは上書きされます！"))) {
        return;
    }
    // Cleared so an error code from an earlier run can't be shown.
    m_uploadError = 0;
    // Refreshes m_saveFolder before the worker is made with it.
    SaveFolderExists();
    const auto make = [this](std::shared_ptr<sr::OwnerLink> link) {
        return new SaveUploadThread(std::move(link), m_sessionKey, m_saveFolder,
                                    sr::endpoints::kGameProduct, m_services.upload,
                                    m_services.timings.workerMinimumMs);
    };
    if (!RunBehindWait<SaveUploadState>(
            this, m_view, m_upLink, m_uploadState, make, "アップロード中です",
            "現在セーブデータをアップロード中です。\n\nしばらくお待ちください。",
            {SaveUploadState::kPackFailed, SaveUploadState::kRequestFailed,
             SaveUploadState::kAnswered})) {
        return;
    }
    ReportUpload();
}

void SaveDataFlow::ReportUpload() {
    const wxString failed = U("アップロードに失敗しました");
    switch (m_uploadState) {
    case SaveUploadState::kPackFailed:
        m_view.ShowMessage(failed, U("ローカルのセーブデータに問題があります。"), Icon::kWarning);
        break;
    case SaveUploadState::kRequestFailed:
        m_view.ShowMessage(failed, wxString::Format(U(kOffline), m_uploadError), Icon::kWarning);
        break;
    case SaveUploadState::kAnswered:
        // A successful upload restarts the list so the status shows the new time; if that worker
        // can't be started no success message is shown.
        if (m_uploadCode == 0) {
            if (!StartList()) {
                return;
            }
            m_view.ShowMessage(U("アップロードに成功しました"),
                               U("セーブデータのアップロードが正常に完了しました。"),
                               Icon::kInformation);
        } else if (m_uploadCode >= 1 && m_uploadCode <= 3) {
            m_view.ShowMessage(
                failed,
                wxString::Format(U("セーブデータの転送中にエラーが発生しました。\nERROR:%d"),
                                 static_cast<int>(m_uploadCode)),
                Icon::kWarning);
        } else if (m_uploadCode == 4) {
            m_view.ShowMessage(failed, U(kExpired), Icon::kWarning);
        } else if (m_uploadCode == 5) {
            m_view.ShowMessage(failed, U("原因不明のエラーが発生しました。"), Icon::kWarning);
        }
        break;
    case SaveUploadState::kNotStarted:
    case SaveUploadState::kStarted:
    // An aborted wait shows nothing.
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
    // Cleared so an error code from an earlier run can't be shown.
    m_downloadError = 0;
    SaveFolderExists();
    const auto make = [this](std::shared_ptr<sr::OwnerLink> link) {
        return new SaveDownloadThread(std::move(link), m_sessionKey, m_saveFolder,
                                      sr::endpoints::kGameProduct, m_userName, m_services.limits,
                                      m_services.download, m_services.timings.workerMinimumMs);
    };
    if (!RunBehindWait<SaveDownloadState>(
            this, m_view, m_downLink, m_downloadState, make, "ダウンロード中です",
            "現在セーブデータをダウンロード中です。\n\nしばらくお待ちください。",
            {SaveDownloadState::kRequestFailed, SaveDownloadState::kUnpackFailed,
             SaveDownloadState::kFinished})) {
        return;
    }
    ReportDownload();
    // The download may have created or replaced the local folder, so its buttons are updated.
    RefreshLocalButtons();
}

void SaveDataFlow::ReportDownload() {
    const wxString failed = U("ダウンロードに失敗しました");
    switch (m_downloadState) {
    case SaveDownloadState::kRequestFailed:
        m_view.ShowMessage(failed, wxString::Format(U(kOffline), m_downloadError), Icon::kWarning);
        break;
    case SaveDownloadState::kUnpackFailed:
        m_view.ShowMessage(U("データの展開に失敗しました"),
                           U("セーブデータが正常に展開できませんでした。\n"
                             "ダウンロードデータに何らかの問題があります。"),
                           Icon::kWarning);
        break;
    case SaveDownloadState::kFinished:
        if (m_downloadCode == 0) {
            m_view.ShowMessage(U("ダウンロードに成功しました"),
                               U("セーブデータのダウンロードおよび展開が正常に完了しました。"),
                               Icon::kInformation);
        } else if (m_downloadCode == 1 || m_downloadCode == 2) {
            m_view.ShowMessage(failed, U(kExpired), Icon::kWarning);
        } else if (m_downloadCode == 3) {
            m_view.ShowMessage(failed, U("指定されたスロットにセーブデータが存在しません。"),
                               Icon::kWarning);
        } else if (m_downloadCode == 4 || m_downloadCode == 5) {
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

void SaveDataFlow::RefreshLocalButtons() {
    const bool exists = SaveFolderExists();
    // Upload needs both a session key and a local save folder; reset needs only the folder.
    m_view.EnableButton(Button::kUpload, !m_sessionKey.empty() && exists);
    m_view.EnableButton(Button::kReset, exists);
}
