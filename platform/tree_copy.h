// Copying a folder tree that must survive a crash once it is published: the
// copy of an installation's game that a player's own installation starts
// from. Folders, plain files with their permission bits (the game's programs
// stay runnable) and links as links; every file and folder is flushed to disk
// before the call returns, so that a rename which publishes the copy never
// publishes files still in flight.
#pragma once

#include "platform/path.h"

#include <string>

namespace platform {

// Makes `destination` (which must not exist; its parent must) a copy of the
// tree below `source`. Each copied file and folder is writable by its owner
// (the copy is theirs to change, whatever the source's bits). Special files
// (pipes, sockets, devices) are left out. False, with `why`, at the first
// failure; what was made so far stays for the caller to delete.
bool CopyTreeDurably(const Path& source, const Path& destination, std::string& why);

// Flushes the file or folder at `path` to disk; false when it can't be opened
// or flushed.
bool FlushToDisk(const Path& path);

} // namespace platform
