// Where a patch comes from and what it is called on disk: the URL of the
// version reply taken apart for the plain transport, and a file name for it
// that can never leave the download folder.
#pragma once

#include <string>

struct DownloadTarget {
    std::string host;
    int port = 80;
    std::string path; // from the first "/", query included; "/" when the URL has none
    std::string fileName;
};

// The name a patch is saved under when its URL offers no usable one.
constexpr char kFallbackPatchName[] = "patch.exe";

// Takes "http://host[:port][/path]" apart (the scheme compared without case).
// False for anything else: another scheme, an empty or odd host, a port that
// isn't 1-65535, blanks or control characters, or a user part.
bool ParseDownloadUrl(const std::string& url, DownloadTarget& target);

// The last component of the URL path (before any query or fragment) when it
// is a plain name: letters, digits, ".", "_" and "-" only, at most 100
// characters, and neither "." nor "..". Anything else, a percent escape
// included (it could decode to a separator), gives kFallbackPatchName.
std::string SafeFileName(const std::string& path);
