#include "updater/src/core/download_folder.h"

#include "platform/folder_handle.h"
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <wx/log.h>

DownloadFolder::~DownloadFolder() {
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

bool DownloadFolder::Create(const std::string& parent) {
    platform::Path pattern = platform::Path(parent) / (std::string(kRunFolderPrefix) + "XXXXXX");
    // The folder is private (0700) and never one that existed, so a folder
    // another user prepared can't be taken for ours.
    if (!platform::MakeUniqueFolder(pattern)) {
        wxLogStatus("no download folder in \"%s\": %s", parent, std::strerror(errno));
        return false;
    }
    m_path = pattern.string();
    return true;
}
