// The system's "ANSI code page": narrow texts shared with the game and the web
// service (user names, save package names, folder names) are in this code page,
// CP932 unless the configuration (platform/config.h) says otherwise. Every
// conversion goes through here.
#pragma once

#include <string>
#include <wx/string.h>

namespace platform {

// Text to code-page bytes. False when a character has no form in the code page
// (the caller must refuse such a text rather than store a lossy copy).
bool AnsiFromText(const wxString& text, std::string& bytes);

// Code-page bytes to text. False when the bytes are not valid in the code page.
bool TextFromAnsi(const std::string& bytes, wxString& text);

} // namespace platform
