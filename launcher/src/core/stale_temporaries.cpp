#include "launcher/src/core/stale_temporaries.h"

#include "common/registry_store.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/core/savedata/save_archive.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "launcher/src/core/settings/setting_ini_data.h"
#include "launcher/src/core/user_folders.h"
#include "platform/atomic_file.h"
#include "platform/folder_handle.h"
#include "platform/folder_tree.h"
#include "platform/path.h"

#include <string>
#include <vector>

#include <wx/log.h>

namespace {

void RemoveBeside(const std::string& folder, const char* fileName) {
    const int removed = platform::RemoveStaleTemporaries(folder, fileName);
    if (removed > 0) {
        wxLogStatus("RemoveStaleTemporaryFiles: %d left-over temporary file(s) of %s removed in %s",
                    removed, fileName, wxString(folder.c_str(), *wxConvFileName));
    }
}

// The folders directly below `base` (no links), as paths.
std::vector<std::string> FoldersIn(const wxString& base) {
    const std::string path = FolderPath(base);
    const platform::FolderHandle folder = platform::FolderHandle::Open(path, false);
    std::vector<std::string> names;
    if (folder.IsOpen()) {
        folder.List(names);
    }
    std::vector<std::string> folders;
    for (const std::string& name : names) {
        platform::EntryInfo info;
        if (folder.Look(name, info) && info.kind == platform::EntryKind::kFolder) {
            folders.push_back((platform::Path(path) / name).string());
        }
    }
    return folders;
}

} // namespace

void RemoveStaleTemporaryFiles() {
    RemoveBeside(RegStoreKey().FolderPath(), kRegStoreValueName);
    // For every user's folder, not only the current user's (a launcher killed
    // while another user was signed in): the pool file, the settings file, a
    // download or restore killed part way (its folders beside the save
    // folder), a take-over's "t00.sav" killed mid-write, and a snapshot killed
    // while it was made or removed.
    for (const std::string& local : FoldersIn(GetLocalDataBaseFolder())) {
        RemoveBeside(local, kGameStatusFileName);
    }
    for (const std::string& user : FoldersIn(GetUserDataBaseFolder())) {
        RemoveBeside(user, kGameSettingsFileName);
        const std::string save = user + "/save";
        const wxString saveText(save.c_str(), *wxConvFileName);
        RecoverSaveFolderSwap(saveText);
        if (platform::FolderHandle::Open(save, false).IsOpen()) {
            RemoveBeside(save, "t00.sav");
        }
        SaveSnapshots::ForSaveFolder(saveText).CleanUp();
    }
}
