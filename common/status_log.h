// Diagnostic lines are toolkit log records at "status" level (wxLogStatus),
// which carry the source file, line, function, time and thread. The programs
// show none of them on screen; InstallStatusLogFile() writes them to a file,
// so that a player with a problem has something to send (see the support
// bundle of the launcher).
#pragma once

#include <string>
#include <wx/log.h>

namespace sr {

// Chains a file writer in front of the active log target. Call once, early,
// on the GUI thread, with the program's name ("launcher", "updater").
//
// By default the file is "<program>.log" in StatusLogFolder(), a folder
// private to the user (0700, files 0600), rotated at 1 MiB with three older
// files kept ("<program>.1.log" the newest of them). When the settings name a
// file (STONEREACH_LOG), that file is used instead, with the same bound: once
// full it starts again empty. Either path is opened without following a
// symbolic link; an existing file must be a regular file of the effective user
// that neither group nor others may write. A path that is refused or can't be
// opened is reported in one line on standard error ("STONEREACH_LOG <path>:
// <reason>; no log file", or "log <path>: ..." for the default one) and the
// program runs on without the file.
//
// Every line passes ProcessLogMask() (common/log/log_mask.h), which already
// knows the OS login name.
void InstallStatusLogFile(const std::string& program);

// Where the default logs are: "$XDG_STATE_HOME/<app folder>/logs".
std::string StatusLogFolder();

// The file that InstallStatusLogFile made the log's, as the player can find
// it; empty when there is none.
wxString StatusLogPath();

// Formats one status line as the file receives it (exposed for tests). One
// record is always one line: control characters of the message (CR, LF, TAB,
// the other C0 characters, DEL) appear as \r, \n, \t and \xNN, so a text from
// outside (a user name, say) can't forge further lines. Backslashes stay as
// they are: the escapes are for reading, not for turning back.
wxString FormatStatusLine(const wxString& msg, const wxLogRecordInfo& info);

// The escaping of FormatStatusLine, on bytes.
std::string EscapeControls(const std::string& bytes);

} // namespace sr
