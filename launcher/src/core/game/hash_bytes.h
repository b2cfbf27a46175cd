// The word hash that the launcher and the game both compute over the words of
// the response check: the keys of the word table and the answers the launcher
// waits for. Any change here breaks the check against every shipped game.
#pragma once

#include <cstdint>
#include <string_view>

// 32-bit FNV-1 (multiply by the prime, then exclusive-or the byte) over the
// bytes of `word` up to its first NUL byte, as the game hashes its C strings.
// Each byte enters sign-extended, as a signed char does: 0x80 to 0xFF are
// mixed in as 0xFFFFFF80 to 0xFFFFFFFF. A word of no bytes (or one that starts
// with NUL) hashes to 0, not to the FNV offset basis.
std::uint32_t HashBytes(std::string_view word);
