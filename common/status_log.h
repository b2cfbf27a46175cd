// Diagnostic lines are toolkit log records at "status" level (wxLogStatus),
// which carry the source file, line, function, time and thread. The programs
// show none of them; a developer or a tester who wants them sets
// STONEREACH_LOG to a file name and InstallStatusLogFile() appends them there.
#pragma once

#include <string>
#include <wx/log.h>

namespace sr {

// Chains a file writer in front of the active log target when the settings
// name a log file; does nothing otherwise. Call once, early, on the GUI thread.
// The path is opened without following a symbolic link and created mode 0600;
// an existing file must be a regular file of the effective user that neither
// group nor others may write. A path that is refused or can't be opened is
// reported in one line on standard error ("STONEREACH_LOG <path>: <reason>;
// no log file") and the program runs on without the file.
void InstallStatusLogFile();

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
