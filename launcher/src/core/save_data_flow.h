// The rules of the data management dialog: the cloud status line, which
// buttons work when, the upload and the download behind their waits, and
// every message they end with. It runs on the GUI thread and owns the three
// cloud workers: their notices are queued to it and dispatched while a wait
// runs (or by the dialog's event loop, for the list).
//
// Each worker run has a link of its own, cut as soon as its wait ends or the
// flow goes, so a worker whose wait the player aborted stops its request and
// can't answer into a later run.
#pragma once

#include "common/settings.h"
#include "launcher/src/core/save_data_list_thread.h"
#include "launcher/src/core/save_data_view.h"
#include "launcher/src/core/save_download_thread.h"
#include "launcher/src/core/save_upload_thread.h"

#include <cstdint>
#include <memory>
#include <wx/event.h>
#include <wx/string.h>

// The service calls of the cloud workers (tests give fakes), the timings and
// the archive caps.
struct SaveDataServices {
    GetSaveDataListThread::ListCall list = sr::endpoints::ListSaveData;
    SaveUploadThread::UploadCall upload = sr::endpoints::UploadSaveData;
    SaveDownloadThread::DownloadCall download = sr::endpoints::DownloadSaveData;
    sr::Timings timings = sr::Settings::Get().timings;
    SaveArchiveLimits limits = SaveArchiveLimits::FromSettings();
};

class SaveDataFlow : public wxEvtHandler {
public:
    // `sessionKey` is empty when the player plays offline; `userName` is
    // "LastSignInUser". The save folder is looked up afresh (GetSaveFolder).
    SaveDataFlow(SaveDataView& view, const SaveDataServices& services, const wxString& sessionKey,
                 const wxString& userName);
    // Cuts the links of the workers still running.
    ~SaveDataFlow() override;
    SaveDataFlow(const SaveDataFlow&) = delete;
    SaveDataFlow& operator=(const SaveDataFlow&) = delete;

    // The opening state: buttons, "checking" status, and the list request
    // when signed in (the offline failure state otherwise).
    void Start();
    // Ask, wait, report; the player can abort the wait.
    void PushUpload();
    void PushDownload();
    // Upload and reset buttons after the local save folder may have changed.
    void RefreshLocalButtons();

    const wxString& SaveFolder() const { return m_saveFolder; }
    const wxString& SessionKey() const { return m_sessionKey; }
    const wxString& UserName() const { return m_userName; }
    SaveListState ListState() const { return m_listState; }
    std::int64_t CloudTime() const { return m_cloudTime; }

private:
    bool StartList();
    void OnListEvent(GetSaveDataListThread::MyEvent& event);
    void OnUploadEvent(wxThreadEvent& event);
    void OnDownloadEvent(wxThreadEvent& event);
    void ShowFailureState();
    // The cloud status line, also written to the status log.
    void ShowStatus(const wxString& text);
    bool SaveFolderExists();
    void ReportUpload();
    void ReportDownload();

    SaveDataView& m_view;
    SaveDataServices m_services;
    wxString m_sessionKey;
    wxString m_userName;
    wxString m_saveFolder;

    SaveListState m_listState = SaveListState::kNotStarted;
    long m_listCode = 0;
    std::int64_t m_cloudTime = 0;
    SaveUploadState m_uploadState = SaveUploadState::kNotStarted;
    long m_uploadCode = 0;
    int m_uploadError = 0;
    SaveDownloadState m_downloadState = SaveDownloadState::kNotStarted;
    long m_downloadCode = 0;
    int m_downloadError = 0;

    std::shared_ptr<sr::OwnerLink> m_listLink;
    std::shared_ptr<sr::OwnerLink> m_upLink;
    std::shared_ptr<sr::OwnerLink> m_downLink;
};
