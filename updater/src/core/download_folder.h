// The folder a run of the updater downloads its patches into: made fresh for
// the run under the system's temporary folder, mode 0700, so that no other
// user can put a file there or swap the patch between its digest check and
// its start. Removed with everything in it when the object goes.
#pragma once

#include <string>

// How the name of a run's folder begins.
constexpr char kRunFolderPrefix[] = "stonereach-update-";

class DownloadFolder {
public:
    DownloadFolder() = default;
    ~DownloadFolder();
    DownloadFolder(const DownloadFolder&) = delete;
    DownloadFolder& operator=(const DownloadFolder&) = delete;

    // Makes a new folder "stonereach-update-XXXXXX" in `parent`. False
    // (logged) when it can't be made.
    bool Create(const std::string& parent);

    // Empty before Create succeeded.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
