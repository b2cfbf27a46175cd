// Text written in the sources as UTF-8 (the Japanese messages and captions)
// as the toolkit's string: the one place that says how.
#pragma once

#include <wx/string.h>

namespace sr {

inline wxString U(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

} // namespace sr
