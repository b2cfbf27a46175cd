#include "updater/src/core/download_folder.h"

#include <cerrno>
#include <cstdlib>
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
    std::string pattern = parent + "/" + kRunFolderPrefix + "XXXXXX";
    // mkdtemp makes the folder 0700 and never reuses an existing name, so a
    // folder another user prepared can't be taken for ours.
    if (::mkdtemp(pattern.data()) == nullptr) {
        wxLogStatus("no download folder in \"%s\": %s", parent, std::strerror(errno));
        return false;
    }
    m_path = pattern;
    return true;
}
