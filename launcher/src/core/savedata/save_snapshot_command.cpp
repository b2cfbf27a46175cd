/*
 * Picks the two snapshot flags out of the launcher's arguments and runs one against the current
 * user's save folder, printing to out. A restore flag with no name after it, or having no save
 * folder, ends with code 2. Otherwise List prints every snapshot newest first, or Restore puts the
 * named one back and names the snapshot that now holds the replaced folder.
 */
#include "launcher/src/core/savedata/save_snapshot_command.h"

#include "launcher/src/core/savedata/save_snapshots.h"
#include "launcher/src/core/user_folders.h"
#include "platform/folder_tree.h"

#include <algorithm>

namespace {

constexpr char kList[] = "--list-save-snapshots";
constexpr char kRestore[] = "--restore-save-snapshot";

int List(const SaveSnapshots& snapshots, std::ostream& out) {
    const std::vector<SaveSnapshotInfo> all = snapshots.List();
    out << "Save data snapshots in " << snapshots.Root() << " (newest first):\n";
    for (const SaveSnapshotInfo& info : all) {
        out << "  " << info.name << "  " << info.bytes << " bytes\n";
    }
    if (all.empty()) {
        out << "  (none)\n";
    }
    return 0;
}

int Restore(SaveSnapshots& snapshots, const std::string& name, const std::string& save,
            std::ostream& out) {
    std::string why;
    if (!snapshots.Restore(name, save, why)) {
        out << "Not restored: " << why << "\n";
        return 1;
    }
    out << "Restored " << name << " to " << save << ".\n";
    const std::vector<SaveSnapshotInfo> all = snapshots.List();
    // The replaced folder is kept under the current time, so it sorts first. The message is
    // skipped when the front entry is the restored snapshot itself.
    if (!all.empty() && all.front().name != name) {
        out << "The save data it replaced is kept as " << all.front().name << ".\n";
    }
    return 0;
}

} // namespace

bool RunSaveSnapshotCommand(const std::vector<std::string>& arguments, std::ostream& out,
                            int& exitCode) {
    const auto list = std::find(arguments.begin(), arguments.end(), kList);
    const auto restore = std::find(arguments.begin(), arguments.end(), kRestore);
    // With neither flag present, this is not a snapshot command and the launcher goes on.
    if (list == arguments.end() && restore == arguments.end()) {
        return false;
    }
    // Code 2 stays for the usage and no-user exits; List or Restore below overwrite it with 0 or
    // 1.
    exitCode = 2;
    // The name is the argument after the flag. When both flags are given, restore is the one run.
    if (restore != arguments.end() && restore + 1 == arguments.end()) {
        out << "Usage: launcher " << kRestore << " NAME (a name that " << kList << " shows)\n";
        return true;
    }
    wxString saveFolder;
    GetSaveFolder(saveFolder);
    // An empty save folder is taken to mean that no user is signed in.
    if (saveFolder.empty()) {
        out << "No signed-in user: there are no save data snapshots to show.\n";
        return true;
    }
    SaveSnapshots snapshots = SaveSnapshots::ForSaveFolder(saveFolder);
    exitCode = restore != arguments.end()
                   ? Restore(snapshots, *(restore + 1), FolderPath(saveFolder), out)
                   : List(snapshots, out);
    return true;
}
