// bench-patch-download URL FOLDER MD5: runs the updater's download worker
// once, as the updater window would (an owner that looks at the progress
// fields every 32 ms and clears the pending flag of each progress event), and
// prints "BYTES SECONDS RECEIVED_SECONDS PEAK_KIB": the bytes saved, the time
// from start to the end event (the whole work: transfer, digest,
// rename), the time until the fields showed every byte received (at the 32 ms
// sampling), and the process's peak resident memory (VmHWM). Exit status 0 only when the patch was
// saved.
#include "bench/proc_info.h"
#include "common/app_error.h"
#include "updater/src/core/file_download_thread.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

namespace {

class Owner : public wxEvtHandler {
public:
    explicit Owner(std::shared_ptr<DownloadProgress> progress) : m_progress(std::move(progress)) {
        Bind(wxEVT_THREAD, &Owner::OnProgress, this, sr::events::kDownloadProgress);
        Bind(wxEVT_THREAD, &Owner::OnEnd, this, sr::events::kDownloadEnd);
    }
    bool Ended() const { return m_ended; }
    bool Saved() const { return m_saved; }

private:
    void OnProgress(wxThreadEvent&) { m_progress->EventHandled(); }
    void OnEnd(wxThreadEvent& event) {
        m_saved = DecodeFileDownloadNotice(event).state == FileDownloadState::kSaved;
        m_ended = true;
    }

    std::shared_ptr<DownloadProgress> m_progress;
    bool m_ended = false;
    bool m_saved = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL FOLDER MD5\n", argv[0]);
        return 2;
    }
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        return 1;
    }
    auto progress = std::make_shared<DownloadProgress>();
    Owner owner(progress);
    const auto link = sr::OwnerLink::Create(&owner);
    const auto start = std::chrono::steady_clock::now();
    if (!sr::Worker::Start(new FileDownLoadThread(link, progress, argv[1], argv[2], argv[3]))) {
        return 1;
    }
    // The window's display period.
    std::chrono::steady_clock::time_point allReceived{};
    while (!owner.Ended()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(32));
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        if (allReceived == std::chrono::steady_clock::time_point{} && progress->total > 0 &&
            progress->received == progress->total) {
            allReceived = std::chrono::steady_clock::now();
        }
    }
    const auto end = std::chrono::steady_clock::now();
    if (allReceived == std::chrono::steady_clock::time_point{}) {
        allReceived = end;
    }
    const std::chrono::duration<double> took = end - start;
    const std::chrono::duration<double> receiving = allReceived - start;
    link->Detach();
    sr::Worker::WaitForAll(std::chrono::seconds(10));
    std::printf("%lld %.3f %.3f %ld\n", progress->received.load(), took.count(), receiving.count(),
                sr_bench::PeakResidentKiB(::getpid()));
    const bool saved = owner.Saved();
    if (!saved) {
        std::fprintf(stderr, "download failed: 0x%x\n", sr::GetAppErrorCode());
    }
    // WaitForAll returns once the worker object is gone, but its thread may
    // still be in wx's own thread cleanup; the exit handlers would tear down
    // wx's statics under it (seen as a rare crash after the figures). Nothing
    // is left to clean up that the process's end doesn't.
    std::fflush(nullptr);
    std::_Exit(saved ? 0 : 1);
}
