// The patch download: a detached worker that streams one patch from its URL
// into a temporary file in the download folder, checks its MD5 digest against
// the one the version reply named, and only then moves it under its final
// name. The owner follows the progress in shared fields that the worker
// updates after every chunk, and is woken by at most one queued progress
// event at a time; one end event follows the work.
#pragma once

#include "common/worker/event_ids.h"
#include "common/worker/typed_notice.h"
#include "common/worker/worker.h"

#include <atomic>
#include <memory>
#include <wx/string.h>

// Where a patch download stands, as its owner sees it. kReceiving comes with
// event sr::events::kDownloadProgress, kSaved and kFailed with
// sr::events::kDownloadEnd, which is sent exactly once.
enum class FileDownloadState : int {
    kNotStarted = 0,
    // More bytes arrived; the figures are in DownloadProgress, extra is the
    // count received when the event was queued.
    kReceiving = 1,
    // Complete, digest checked and saved: text is the saved file's path, extra
    // the count received.
    kSaved = 2,
    // Nothing saved; the notice carries 98-102 (app_error.h), extra is the
    // count received for a digest mismatch and 0 otherwise.
    kFailed = 3,
    // The owner's own: it stopped waiting. No notification says this.
    kCancelled = 5,
};

using FileDownloadNotice = sr::TypedNotice<FileDownloadState>;
FileDownloadNotice DecodeFileDownloadNotice(const wxThreadEvent& event);

// The figures of a running download, written by the worker after every chunk
// and read by the owner whenever it likes (its display timer). `eventPending`
// is set by the worker when it queues a progress event; the owner clears it
// (EventHandled) when it handles one, so that an owner that falls behind gets
// one event, not one per chunk.
struct DownloadProgress {
    std::atomic<long long> total{0};    // as the server announced it; 0 until known
    std::atomic<long long> received{0}; // bytes stored so far
    std::atomic<bool> eventPending{false};

    void EventHandled() { eventPending.store(false, std::memory_order_release); }
};

class FileDownLoadThread : public sr::Worker {
public:
    // Create with new and start with sr::Worker::Start(). `url` is a plain
    // "http://" address, `folder` the download folder (the caller's private
    // one), `expectedDigest` 32 lower-case hexadecimal digits; an empty one
    // matches nothing.
    FileDownLoadThread(std::shared_ptr<sr::OwnerLink> owner,
                       std::shared_ptr<DownloadProgress> progress, const wxString& url,
                       const wxString& folder, const wxString& expectedDigest);

protected:
    ExitCode Entry() override;

private:
    // The whole download; records the failure's code and returns the saved
    // path, or an empty text on failure.
    wxString Download();
    // After each stored chunk: the fields, and a progress event unless one is
    // still pending.
    void Publish(long long received) const;

    void NotifyReceiving(long long received) const;
    void NotifySaved(long long received, const wxString& path) const;
    void NotifyFailed(long long received, int appError) const;

    std::shared_ptr<DownloadProgress> m_progress;
    wxString m_url;
    wxString m_folder;
    wxString m_expectedDigest;
    long long m_digestedCount = 0; // the count a digest mismatch reports
};
