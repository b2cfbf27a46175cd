// The save data archive: the ZIP inside the save data package. Entry names are
// relative, '/'-separated and in the ANSI code page (platform/codepage.h);
// files are deflated and keep their modification times (the archive's two-
// second resolution). The archive holds file entries only ("sub/a.dat" names
// its folder); an empty folder is not carried. Archives written elsewhere
// may hold folder entries ("sub/"): unpacking accepts them and makes the
// folder.
//
// Unpacking never touches the save folder until the whole archive is on disk:
// the entries go to a fresh sibling "<save>.new.XXXXXX" (private; each file's
// write-back started as it is written, then every file and folder flushed in
// one pass), and only then the folders are swapped: the save folder is renamed
// to "<save>.old.XXXXXX" (same six characters), the new one renamed into its
// place, and the old one kept as a snapshot (save_snapshots.h) last. The
// folder states after a crash, and what RecoverSaveFolderSwap makes of them:
//   .new.X alone                 an unpack that never finished: deleted
//   .new.X + .old.X, no save     killed between the renames: .old.X goes back
//                                into place (the old data wins), .new.X deleted
//   .old.X alone, save present   killed before the old folder was kept: the
//                                swap had finished, .old.X becomes a snapshot
//   .new.X + .old.X + save       something recreated the save folder after a
//                                crash between the renames: the save folder
//                                stays, .old.X and .new.X become snapshots
// The swap is the unpack's commit point (sr::CancelFlag::CommitUnlessCancelled):
// an owner that cancels before it gets kCancelled and an untouched save folder;
// one that cancels while it runs waits until the swap has ended.
// Only one unpack may run on a save folder at a time.
#pragma once

#include "common/worker/cancel_flag.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/buffer.h>
#include <wx/string.h>

enum class SaveArchiveResult {
    kOk,
    kUnreadable,        // pack: the save folder or one of its files can't be read,
                        // or holds a link or a special file
    kNameNotInCodePage, // a name has no form in the ANSI code page (pack), or
                        // the bytes of an entry name aren't valid in it (unpack)
    kUnsafeName,        // unpack: "..", ".", an empty part, an absolute or drive
                        // name, a backslash, a duplicate, a path through a link or file
    kTooLarge,          // unpack: the files hold more than the byte cap
    kTooManyEntries,    // unpack: more entries than the entry cap
    kDamaged,           // unpack: not a complete archive (damaged deflate data,
                        // CRC or size mismatch, truncated, no central directory)
    kWriteFailed,       // the new folder or one of its entries can't be written
    kDiskFull,          // unpack: the same for lack of space (ENOSPC, EDQUOT)
    kSwapFailed,        // the folders couldn't be swapped; the old one is in place
    kCancelled,         // unpack: given up before the swap; the save folder is untouched
};

// A short English name of a result, for the log ("too large", ...).
const char* SaveArchiveResultName(SaveArchiveResult result);

struct SaveArchiveLimits {
    std::uint64_t maxBytes = 0;
    std::uint32_t maxEntries = 0;
    static SaveArchiveLimits FromSettings(); // saveArchiveMaxBytes, saveArchiveMaxEntries
};

// Packs the files below `saveFolder` (a trailing '/' is optional) into
// `archive`, one entry per file and none per folder. Only plain files and
// folders are read: a symbolic link (never
// followed), a FIFO, a socket or a device fails the pack with kUnreadable, as
// does a file that can't be read, so a save is never sent with a file missing.
// On failure `archive` is left alone and `reason` says which file and why.
SaveArchiveResult PackSaveFolder(const wxString& saveFolder, wxMemoryBuffer& archive,
                                 std::string& reason);

// Replaces the contents of `saveFolder` with the archive's, creating the
// folder (and its missing parents, private) when it doesn't exist. Runs
// RecoverSaveFolderSwap first. An unsafe entry (kUnsafeName: "..", absolute,
// a backslash, a drive, a duplicate, a path through a link or a file) is left
// out with a status log line and the rest is unpacked. An archive that
// yields no file at all (empty, only folders, only unsafe entries) leaves the
// save folder as it was and is a success. On any result but kOk the save
// folder is as it was, byte for byte, no "<save>.new.*" folder is left, and
// `reason` names the entry and what was wrong with it. Once `cancel` is set
// the unpack stops at the next entry, and the swap never begins (kCancelled).
SaveArchiveResult UnpackSaveArchive(const void* data, std::size_t size, const wxString& saveFolder,
                                    const SaveArchiveLimits& limits, std::string& reason,
                                    const sr::CancelFlag& cancel = sr::CancelFlag::Never());

// Puts the save folder right after an unpack that was killed (see the table
// above). Safe to call at any time no unpack runs; call it at start-up for the
// current user's save folder. False when a folder that should have gone could
// not be removed or restored, or the states were left alone.
bool RecoverSaveFolderSwap(const wxString& saveFolder);
