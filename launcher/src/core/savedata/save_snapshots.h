// Kept copies ("snapshots") of one user's save folder, taken before every
// operation that replaces or deletes it, so that none of them can lose a save.
//
// Where: <local data base>/<user key>/save_snapshots/<name>/, the name being
// the local time and the operation, "20261217-011500-download" (a "-2", "-3"
// follows when one second holds several). Each snapshot is a plain copy of
// the save folder: copying it back by hand restores it.
//
// Whole or absent: a snapshot is made under a temporary name (".incoming.*"),
// flushed, and renamed into place; one is removed by renaming it away
// (".trash.*") first. Leftovers of both are deleted by CleanUp. Copies are
// clones where the file system allows (platform/folder_clone.h), never hard
// links. The newest `maxCount` are kept, and the oldest go while all of them
// together take more than `maxBytes`.
//
// Keeps no state beyond its folder; one operation on a user's snapshots at a
// time (the save data operations run one at a time).
#pragma once

#include "platform/path.h"

#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

struct SaveSnapshotLimits {
    std::uint32_t maxCount = 10;
    std::uint64_t maxBytes = std::uint64_t{2} << 30;
    static SaveSnapshotLimits FromSettings(); // saveSnapshotMaxBytes
};

struct SaveSnapshotInfo {
    std::string name;
    std::uint64_t bytes = 0;
};

class SaveSnapshots {
public:
    SaveSnapshots(std::string root, SaveSnapshotLimits limits);

    // The snapshots of a save folder "<user data base>/<key>/save": those of
    // the user key, under the local data base. Limits from the settings.
    static SaveSnapshots ForSaveFolder(const wxString& saveFolder);

    const std::string& Root() const { return m_root; }

    // Copies `saveFolder` as a new snapshot named after `operation`. True with
    // an empty `name` when there is no save folder to keep.
    bool Take(const std::string& saveFolder, const std::string& operation, std::string& name,
              std::string& why);
    // Moves the whole folder `folder` (a former save folder) in as a snapshot
    // without copying it; where a rename can't (another file system), it is
    // copied and then deleted. False, `folder` untouched, on a failure.
    bool Adopt(const std::string& folder, const std::string& operation, std::string& name,
               std::string& why);
    // The snapshots, newest first, with the bytes of their files.
    std::vector<SaveSnapshotInfo> List() const;
    // Whether `name` is a snapshot of this folder.
    bool Has(const std::string& name) const;
    // Puts snapshot `name` back in place of `saveFolder` the way a download
    // does: copied to a sibling, flushed, swapped in; the folder that was
    // there becomes a snapshot ("restore"). The snapshot itself stays.
    bool Restore(const std::string& name, const std::string& saveFolder, std::string& why);
    // Deletes what interrupted work left (".incoming.*", ".trash.*").
    void CleanUp() const;

private:
    bool Publish(const platform::Path& made, const std::string& operation, std::string& name,
                 std::string& why);
    void Prune();
    void Remove(const std::string& name) const;

    std::string m_root;
    SaveSnapshotLimits m_limits;
};

// Keeps `saveFolder` (a user's "<user folder>/save") as a snapshot named after
// `operation` before that operation replaces or deletes it. A snapshot that
// can't be made is logged and the operation goes on as it always did. Runs
// on any thread.
bool KeepSaveSnapshot(const wxString& saveFolder, const std::string& operation);
