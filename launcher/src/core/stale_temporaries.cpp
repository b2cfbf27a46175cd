#include "launcher/src/core/stale_temporaries.h"

#include "common/registry_store.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/core/savedata/save_archive.h"
#include "launcher/src/core/user_folders.h"
#include "platform/atomic_file.h"

#include <wx/log.h>

namespace {

void RemoveBeside(const std::string& folder, const char* fileName) {
    const int removed = platform::RemoveStaleTemporaries(folder, fileName);
    if (removed > 0) {
        wxLogStatus("RemoveStaleTemporaryFiles: %d left-over temporary file(s) of %s removed in %s",
                    removed, fileName, wxString(folder.c_str(), *wxConvFileName));
    }
}

} // namespace

void RemoveStaleTemporaryFiles() {
    RemoveBeside(RegStoreKey().FolderPath(), kRegStoreValueName);
    wxString localFolder;
    if (GetLastUserLocalFolder(localFolder)) {
        RemoveBeside(std::string(localFolder.fn_str()), kGameStatusFileName);
    }
    // A download killed part way: its folders beside the save folder, and a
    // take-over's "t00.sav" killed mid-write.
    wxString saveFolder;
    GetSaveFolder(saveFolder);
    if (!saveFolder.empty()) {
        RecoverSaveFolderSwap(saveFolder.substr(0, saveFolder.size() - 1));
        RemoveBeside(std::string(saveFolder.fn_str()), "t00.sav");
    }
}
