// The command-line side of save data snapshots, for a player who can't or
// won't open the window:
//   launcher --list-save-snapshots            the current user's snapshots
//   launcher --restore-save-snapshot NAME     puts one back (the folder it
//                                             replaces becomes a snapshot)
// Each prints what it did and the launcher ends without opening its window.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs the snapshot command that `arguments` (without the program's path)
// hold, writing to `out`. False when they hold none (the launcher starts as
// usual); otherwise true with the process's exit code: 0 done, 1 failed, 2 a
// usage error or no current user.
bool RunSaveSnapshotCommand(const std::vector<std::string>& arguments, std::ostream& out,
                            int& exitCode);
