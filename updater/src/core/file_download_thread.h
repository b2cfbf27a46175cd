// The patch download: a job that streams one patch from its URL into a
// temporary file in the download folder, checks its MD5 digest against the
// one the version reply named, and only then moves it under its final name.
// The owner (a JobOwner<FileDownloadJob>) follows the progress in shared
// fields that the worker updates after every chunk, and is woken by at most
// one queued progress notice (the kit's progress channel) at a time; one final
// notice carries the outcome, a failure's code included: the worker never
// writes the error state.
#pragma once

#include "common/http/failure_cause.h"
#include "common/worker/event_ids.h"
#include "common/worker/job.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <wx/string.h>

struct DownloadTarget;
class PatchFile;

// Where a patch download stands, as its owner sees it. kReceiving comes with
// event sr::events::kDownloadProgress, kSaved and kFailed with
// sr::events::kDownloadEnd, which is sent exactly once.
enum class FileDownloadState : int {
    kNotStarted = 0,
    // More bytes arrived (a progress notice); the figures are in
    // DownloadProgress, the notice's are those when it was queued.
    kReceiving = 1,
    // Complete, digest checked and saved.
    kSaved = 2,
    // Nothing saved: the result's appError is 98-102 (app_error.h).
    kFailed = 3,
    // The owner's own: it gave the download up.
    kCancelled = 5,
};

struct FileDownloadJob {
    using State = FileDownloadState;
    static constexpr State kSent[] = {State::kReceiving, State::kSaved, State::kFailed};
    static constexpr State kEnds[] = {State::kSaved, State::kFailed};
    static constexpr State kProgress = State::kReceiving;
    static constexpr int EventId(State state) {
        return state == State::kReceiving ? sr::events::kDownloadProgress
                                          : sr::events::kDownloadEnd;
    }

    struct Result {
        wxString savedPath;  // kSaved: the saved file
        long long count = 0; // kSaved: the count received; a digest mismatch (102): the
                             // count digested
        long long total = 0; // the announced total (0 when no reply was read)
        int appError = 0;    // kFailed: 98-102
        wxString detail;     // kFailed: "EXPECTED != COMPUTED" for a digest mismatch, the
                             // URL for a bad one (98); empty otherwise
        sr::http::NetFailure networkCause; // 99, 100: the last request's network failure
        wxString fullFolder;               // 101: the folder whose disk was full
        bool noStatement = false;          // 102: the patch's statement could not be had
    };
};

using FileDownloadNotice = sr::JobNotice<FileDownloadJob>;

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

// How long a download may wait and how slow it may be.
struct DownloadLimits {
    int silenceSeconds = 10; // the longest silence of the server
    // The transfer fails (0x64) once a window brought less than
    // minBytesPerSecond on average; 0 lets any rate through.
    unsigned long long minBytesPerSecond = 0;
    std::chrono::milliseconds rateWindow{0};
    // A transfer cut short (dropped, or under the rate) is taken up again
    // where it stopped this many times, after retryBackoff, twice that, ...
    int retries = 0;
    std::chrono::milliseconds retryBackoff{1000};
    // Where a patch is kept between runs (see patch_cache.h): a private
    // folder, or empty for none. The partial patch there is resumed with a
    // "Range" request.
    std::string partialFolder;
    // The whole fetch of a patch statement (see AlsoFetchStatement) ends
    // after this long.
    std::chrono::seconds statementDeadline{30};

    // The settings' values.
    static DownloadLimits FromSettings();
};

class FileDownLoadThread : public sr::Job<FileDownloadJob> {
public:
    // Started by a JobOwner<FileDownloadJob>, which gets every notice through
    // `owner`. `url` is a plain "http://" address, `folder` the download
    // folder (the caller's private one), `expectedDigest` 32 lower-case
    // hexadecimal digits; an empty one matches nothing.
    FileDownLoadThread(std::shared_ptr<sr::OwnerLink> owner,
                       std::shared_ptr<DownloadProgress> progress, const wxString& url,
                       const wxString& folder, const wxString& expectedDigest,
                       const DownloadLimits& limits = DownloadLimits::FromSettings());

    // Before Run: once the patch is saved, the job also fetches its signed
    // statement (the URL plus ".sig", at most kMaxStatementBytes) and saves it
    // beside the patch as "<saved>.sig". A statement that can't be had fails
    // the download as a digest mismatch (0x66), with the patch removed.
    void AlsoFetchStatement() { m_withStatement = true; }

protected:
    ExitCode Entry() override;

private:
    // Why a download failed: the code and the text that go with it, and the
    // network failure of the last request, if that is how it failed.
    struct Failure {
        int appError = 0;
        wxString text;
        sr::http::NetFailure net;
        wxString diskFullFolder;  // a write found no room in this folder
        bool noStatement = false; // the patch's statement could not be had
    };

    // How one request for the patch ended.
    enum class Outcome {
        kComplete,  // every byte is in the file
        kCut,       // the transfer stopped early; another attempt may go on
        kStartOver, // the kept bytes don't fit the server's file (416, a
                    // misfit range): from the first byte, or give up
        kFailed,    // `failure` says why; no attempt can help
    };

    // The whole download: the saved path, or an empty text and `failure`.
    wxString Download(Failure& failure);
    // One request for the bytes the file lacks (all of them when it is
    // empty), streamed to its end; `request` counts the requests before it.
    Outcome Transfer(const DownloadTarget& target, PatchFile& file, int request, Failure& failure);
    // A write to `file` failed (0x65); with the disk full the file goes and
    // `failure` names its folder.
    static void FailWrite(PatchFile& file, Failure& failure);
    // After each stored chunk: the fields, and a progress notice unless one
    // is still pending.
    void Publish(long long received) const;
    // The statement of the patch saved at `saved`, fetched and saved beside it.
    bool FetchStatement(const wxString& saved, Failure& failure);

    std::shared_ptr<DownloadProgress> m_progress;
    wxString m_url;
    wxString m_folder;
    wxString m_expectedDigest;
    DownloadLimits m_limits;
    long long m_digestedCount = 0; // the count a digest mismatch reports
    bool m_withStatement = false;
};
