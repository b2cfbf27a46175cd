// The name of the conversation service that one game start uses. The game
// learns it over the pipe hand-shake, so it must be fresh and unguessable for
// every start: 16 bytes of the system's cryptographic random generator.
#pragma once

#include <array>
#include <cstdint>
#include <wx/string.h>

// Each byte in lower-case hexadecimal without a leading zero ("0" to "ff"),
// the 16 pieces joined: 16 to 32 digits. The game reads the name as it comes,
// so this form stays fixed even though it loses the byte boundaries.
wxString ServiceNameFromBytes(const std::array<std::uint8_t, 16>& bytes);

// A new name from 16 random bytes. Empty when the random generator fails,
// which a caller treats as a hand-shake that can't start.
wxString MakeServiceName();
