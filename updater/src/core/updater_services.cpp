/*
 * Builds the real services for the update run: factories that wrap the version check and the patch
 * download in workers around the link they are given, the toolkit's patch process, a free-space
 * test and the release key's path.
 */
#include "common/versioncheck/version_check_thread.h"
#include "platform/free_space.h"
#include "updater/src/core/file_download_thread.h"
#include "updater/src/core/patch_cache.h"
#include "updater/src/core/updater_view.h"

#include <algorithm>
#include <cstdint>

namespace {

// Less than this is (nearly) full, whatever the game's size.
constexpr unsigned long long kLittleRoom = 1024 * 1024;

// When the free space can't be read, the answer is no, so a failed patch is then not reported as
// one that met a full disk.
bool LacksRoom(const std::string& folder, unsigned long long need) {
    std::uint64_t room = 0;
    if (!platform::FreeSpace(folder, room)) {
        return false;
    }
    // Example: need 200 KiB gives a floor of 1 MiB, so 500 KiB free counts as lacking room.
    return room < std::max(need, kLittleRoom);
}

} // namespace

UpdaterServices RealUpdaterServices() {
    UpdaterServices services;
    services.makeVersionCheck = [](std::shared_ptr<sr::OwnerLink> link,
                                   const wxString& executable) -> std::unique_ptr<sr::Worker> {
        return std::make_unique<VersionCheckThread>(std::move(link), executable);
    };
    services.makeDownload = [](std::shared_ptr<sr::OwnerLink> link,
                               const DownloadRequest& request) -> std::unique_ptr<sr::Worker> {
        // The settings' limits, with partial files kept in the patch cache folder.
        DownloadLimits limits = DownloadLimits::FromSettings();
        limits.partialFolder = PatchCacheFolder().string();
        auto job =
            std::make_unique<FileDownLoadThread>(std::move(link), request.progress, request.url,
                                                 request.folder, request.expectedDigest, limits);
        // The statement is fetched only when the request asks for it, which it does when the
        // installation holds a release key.
        if (request.withStatement) {
            job->AlsoFetchStatement();
        }
        return job;
    };
    services.patch = std::make_unique<ToolkitPatchProcess>();
    services.lacksRoom = LacksRoom;
    // In the installation, which is the updater's working directory.
    services.releaseKeyPath = "doc/release-key.pem";
    return services;
}
