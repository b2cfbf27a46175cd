// The one path type of every interface that names a file or a folder, and the
// one place that converts it: to the toolkit's strings (what windows show and
// the toolkit's file classes take) and to UTF-8 (logs, messages, the settings).
//
// A path is the system's own: bytes on POSIX (file names as the locale spells
// them, UTF-8 here), UTF-16 on Windows. Join with operator/, never with "/"
// in a string: the separator and the encoding are the path's business.
#pragma once

#include <filesystem>
#include <string>
#include <wx/string.h>

namespace platform {

using Path = std::filesystem::path;

// The toolkit's string of a path, and back. A name the file-name conversion
// can't represent comes back as the toolkit's best effort, never as a throw.
wxString ToWx(const Path& path);
Path PathFromWx(const wxString& text);

// UTF-8 text of a path for logs and messages, and a path from UTF-8 text
// (the settings file, the registry's values, the service's names).
std::string ToUtf8(const Path& path);
Path PathFromUtf8(const std::string& text);

} // namespace platform
