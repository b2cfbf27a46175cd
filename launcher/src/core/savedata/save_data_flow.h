// The rules of the data management dialog: the cloud status line, which
// buttons work when, the upload and the download behind their waits, and
// every message they end with. It runs on the GUI thread and owns the three
// cloud jobs; their notices are dispatched while a wait runs (or by the
// dialog's event loop, for the list).
//
// A wait the player aborts gives its job up: the job's request stops, and
// nothing it reports afterwards is shown. The one exception is a download
// that had already begun to replace the save folder: the abort waits for the
// swap, and the player is told that the folder was replaced.
#pragma once

#include "common/settings.h"
#include "common/worker/job_owner.h"
#include "launcher/src/core/savedata/save_data_list_thread.h"
#include "launcher/src/core/savedata/save_data_view.h"
#include "launcher/src/core/savedata/save_download_thread.h"
#include "launcher/src/core/savedata/save_upload_thread.h"

#include <cstdint>
#include <wx/string.h>

// The service calls of the cloud jobs (tests give fakes), the unpack of a
// download (tests wrap it), the timings and the archive caps.
struct SaveDataServices {
    GetSaveDataListThread::ListCall list = sr::endpoints::ListSaveData;
    SaveUploadThread::UploadCall upload = sr::endpoints::UploadSaveData;
    SaveDownloadThread::DownloadCall download = sr::endpoints::DownloadSaveData;
    SaveDownloadThread::UnpackCall unpack = UnpackSaveArchive;
    sr::Timings timings = sr::Settings::Get().timings;
    SaveArchiveLimits limits = SaveArchiveLimits::FromSettings();
};

class SaveDataFlow {
public:
    // `sessionKey` is empty when the player plays offline; `userName` is
    // "LastSignInUser". The save folder is looked up afresh (GetSaveFolder).
    SaveDataFlow(SaveDataView& view, const SaveDataServices& services, const wxString& sessionKey,
                 const wxString& userName);
    // Gives up the jobs still running and waits until they have ended (a
    // download's swap that has begun is waited for).
    ~SaveDataFlow() = default;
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
    SaveListState ListState() const { return m_list.Last().state; }
    std::int64_t CloudTime() const { return m_cloudTime; }

private:
    bool StartList();
    void OnListNotice(const SaveListNotice& notice);
    // `cause`: why the list's request failed, when it did.
    void ShowFailureState(const wxString& cause = wxString());
    // The cloud status line, also written to the status log, and the cause
    // line below it (none when empty).
    void ShowStatus(const wxString& text, const wxString& cause = wxString());
    bool SaveFolderExists();
    void ReportUpload(const SaveUploadNotice& notice);
    void ReportDownload(const SaveDownloadNotice& notice);

    SaveDataView& m_view;
    SaveDataServices m_services;
    wxString m_sessionKey;
    wxString m_userName;
    wxString m_saveFolder;
    std::int64_t m_cloudTime = 0;

    // Last, so that they are given up and joined before anything that their
    // notices reach goes.
    sr::JobOwner<SaveListJob> m_list;
    sr::JobOwner<SaveUploadJob> m_upload;
    sr::JobOwner<SaveDownloadJob> m_download;
};
