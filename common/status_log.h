// Diagnostic lines are toolkit log records at "status" level (wxLogStatus),
// which carry the source file, line, function, time and thread. The programs
// show none of them; a developer or a tester who wants them sets
// STONEREACH_LOG to a file name and InstallStatusLogFile() appends them there.
#pragma once

#include <wx/log.h>

namespace sr {

// Chains a file writer in front of the active log target when the settings
// name a log file; does nothing otherwise. Call once, early, on the GUI thread.
void InstallStatusLogFile();

// Formats one status line as the file receives it (exposed for tests).
wxString FormatStatusLine(const wxString& msg, const wxLogRecordInfo& info);

}  // namespace sr
