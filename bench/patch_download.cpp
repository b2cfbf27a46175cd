// bench-patch-download URL FOLDER MD5 [CACHE]: runs the updater's download worker
// once, as the updater window would (an owner that looks at the progress
// fields every 32 ms and clears the pending flag of each progress event), and
// prints "BYTES SECONDS RECEIVED_SECONDS PEAK_KIB": the bytes saved, the time
// from start to the end event (the whole work: transfer, digest,
// rename), the time until the fields showed every byte received (at the 32 ms
// sampling), and the process's peak resident memory (VmHWM). With CACHE (a
// private folder), a partial patch "MD5.part" there is resumed as the updater
// resumes it. Exit status 0 only when the patch was saved.
#include "bench/proc_info.h"
#include "common/worker/job_owner.h"
#include "updater/src/core/file_download_thread.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s URL FOLDER MD5 [CACHE]\n", argv[0]);
        return 2;
    }
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        return 1;
    }
    auto progress = std::make_shared<DownloadProgress>();
    sr::JobOwner<FileDownloadJob> job;
    job.OnNotice([&progress](const FileDownloadNotice& notice) {
        if (notice.state == FileDownloadState::kReceiving) {
            progress->EventHandled();
        }
    });
    const auto start = std::chrono::steady_clock::now();
    if (!job.Start([&](std::shared_ptr<sr::OwnerLink> link) {
            DownloadLimits limits = DownloadLimits::FromSettings();
            if (argc == 5) {
                limits.partialFolder = argv[4];
            }
            return std::make_unique<FileDownLoadThread>(std::move(link), progress, argv[1], argv[2],
                                                        argv[3], limits);
        })) {
        return 1;
    }
    // The window's display period.
    std::chrono::steady_clock::time_point allReceived{};
    while (!job.Ended()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(32));
        job.DispatchPending();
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
    job.Join();
    std::printf("%lld %.3f %.3f %ld\n", progress->received.load(), took.count(), receiving.count(),
                sr_bench::PeakResidentKiB(::getpid()));
    const bool saved = job.Last().state == FileDownloadState::kSaved;
    if (!saved) {
        const FileDownloadJob::Result& result = job.Last().result;
        std::fprintf(stderr, "download failed: 0x%x %s\n", result.appError,
                     result.detail.utf8_string().c_str());
    }
    // Nothing is left to clean up that the process's end doesn't.
    std::fflush(nullptr);
    std::_Exit(saved ? 0 : 1);
}
