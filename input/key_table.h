// Key codes and pad codes as the settings file stores them, and their names.
//
// A key code is an index 0..143 into the key table, whose rows are the PC
// keyboard's scan codes (set 1, extended keys as 0x80 | code) in ascending
// order with the unused ones left out: code 0 is Escape (0x01), code 120 Up
// (0xC8), code 143 MediaSelect (0xED).
//
// A pad code below 128 is a button index; 128 and up are axis directions
// reported by binds (see axis_binds.h).
#pragma once

#include <string>

namespace Velox {
namespace InputSystem {

constexpr int kKeyCodeCount = 144;

// The scan code of a key code; -1 outside 0..143.
int ScanCodeOfKey(int code);

// The key code of a scan code; -1 for a scan code that has no row.
int KeyOfScanCode(int scanCode);

// What a cell shows for a key code: the row's name ("Escape", "D1", ...);
// empty outside 0..143.
std::string KeyDisplayName(int code);

// What a cell shows for a pad code: "Pad -YAxis" and so on for 128..133,
// otherwise "Pad " and the code plus one (button 0 is "Pad 1").
std::string PadDisplayName(int code);

} // namespace InputSystem
} // namespace Velox
