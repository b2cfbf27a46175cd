/*
 * Holds the key table, indexed by key code, and answers lookups from key code to scan code and
 * name and back, plus the names of pad codes. A row's position is its key code, so forward lookups
 * are a bounds check and an index, while the reverse lookup scans the rows. Pad codes 128..133
 * take their names from the axis suffix list, which follows the bind order of axis_binds.h; every
 * other pad code is named by its number.
 */
#include "input/key_table.h"

#include <array>

namespace Velox {
namespace InputSystem {
namespace {

// One table row: the scan code stored for a key code and the name shown for it.
struct KeyRow {
    int scanCode;
    const char* name;
};

// Ascending scan codes; the names are the ones the game and its players know.
constexpr std::array<KeyRow, kKeyCodeCount> kKeys{{
    {0x01, "Escape"},
    {0x02, "D1"},
    {0x03, "D2"},
    {0x04, "D3"},
    {0x05, "D4"},
    {0x06, "D5"},
    {0x07, "D6"},
    {0x08, "D7"},
    {0x09, "D8"},
    {0x0A, "D9"},
    {0x0B, "D0"},
    {0x0C, "Minus"},
    {0x0D, "Equals"},
    {0x0E, "Back"},
    {0x0F, "Tab"},
    {0x10, "Q"},
    {0x11, "W"},
    {0x12, "E"},
    {0x13, "R"},
    {0x14, "T"},
    {0x15, "Y"},
    {0x16, "U"},
    {0x17, "I"},
    {0x18, "O"},
    {0x19, "P"},
    {0x1A, "LeftBracket"},
    {0x1B, "RightBracket"},
    {0x1C, "Return"},
    {0x1D, "LeftControl"},
    {0x1E, "A"},
    {0x1F, "S"},
    {0x20, "D"},
    {0x21, "F"},
    {0x22, "G"},
    {0x23, "H"},
    {0x24, "J"},
    {0x25, "K"},
    {0x26, "L"},
    {0x27, "Semicolon"},
    {0x28, "Apostrophe"},
    {0x29, "Grave"},
    {0x2A, "LeftShift"},
    {0x2B, "Backslash"},
    {0x2C, "Z"},
    {0x2D, "X"},
    {0x2E, "C"},
    {0x2F, "V"},
    {0x30, "B"},
    {0x31, "N"},
    {0x32, "M"},
    {0x33, "Comma"},
    {0x34, "Period"},
    {0x35, "Slash"},
    {0x36, "RightShift"},
    {0x37, "Multiply"},
    {0x38, "LeftAlt"},
    {0x39, "Space"},
    {0x3A, "Capital"},
    {0x3B, "F1"},
    {0x3C, "F2"},
    {0x3D, "F3"},
    {0x3E, "F4"},
    {0x3F, "F5"},
    {0x40, "F6"},
    {0x41, "F7"},
    {0x42, "F8"},
    {0x43, "F9"},
    {0x44, "F10"},
    {0x45, "NumLock"},
    {0x46, "Scroll"},
    {0x47, "NumPad7"},
    {0x48, "NumPad8"},
    {0x49, "NumPad9"},
    {0x4A, "Subtract"},
    {0x4B, "NumPad4"},
    {0x4C, "NumPad5"},
    {0x4D, "NumPad6"},
    {0x4E, "Add"},
    {0x4F, "NumPad1"},
    {0x50, "NumPad2"},
    {0x51, "NumPad3"},
    {0x52, "NumPad0"},
    {0x53, "Decimal"},
    {0x56, "OEM_102"},
    {0x57, "F11"},
    {0x58, "F12"},
    {0x64, "F13"},
    {0x65, "F14"},
    {0x66, "F15"},
    {0x70, "Kana"},
    {0x73, "ABNT_C1"},
    {0x79, "Convert"},
    {0x7B, "NoConvert"},
    {0x7D, "Yen"},
    {0x7E, "ABNT_C2"},
    {0x8D, "NumPadEquals"},
    {0x90, "PrevTrack"},
    {0x91, "At"},
    {0x92, "Colon"},
    {0x93, "Underline"},
    {0x94, "Kanji"},
    {0x95, "Stop"},
    {0x96, "Ax"},
    {0x97, "Unlabeled"},
    {0x99, "NextTrack"},
    {0x9C, "NumPadEnter"},
    {0x9D, "RightControl"},
    {0xA0, "Mute"},
    {0xA1, "Calculator"},
    {0xA2, "PlayPause"},
    {0xA4, "MediaStop"},
    {0xAE, "VolumeDown"},
    {0xB0, "VolumEU"},
    {0xB2, "WebHome"},
    {0xB3, "NumPadComma"},
    {0xB5, "Divide"},
    {0xB7, "Sysrq"},
    {0xB8, "RightAlt"},
    {0xC5, "Pause"},
    {0xC7, "Home"},
    {0xC8, "Up"},
    {0xC9, "PageUp"},
    {0xCB, "Left"},
    {0xCD, "Right"},
    {0xCF, "End"},
    {0xD0, "Down"},
    {0xD1, "PageDown"},
    {0xD2, "Insert"},
    {0xD3, "Delete"},
    {0xDB, "LeftWindows"},
    {0xDC, "RightWindows"},
    {0xDD, "Apps"},
    {0xDE, "Power"},
    {0xDF, "Sleep"},
    {0xE3, "Wake"},
    {0xE5, "WebSearch"},
    {0xE6, "WebFavorites"},
    {0xE7, "WebRefresh"},
    {0xE8, "WebStop"},
    {0xE9, "WebForward"},
    {0xEA, "WebBack"},
    {0xEB, "MyComputer"},
    {0xEC, "Mail"},
    {0xED, "MediaSelect"},
}};

// The pad codes reported by the six axis binds, from 128 on.
constexpr std::array<const char*, 6> kAxisSuffixes{"-YAxis", "+XAxis", "+YAxis",
                                                   "-XAxis", "-ZAxis", "+ZAxis"};

} // namespace

// Code 120 gives 0xC8; code 144 or -1 fails the bounds check and gives -1.
int ScanCodeOfKey(int code) {
    return code >= 0 && code < kKeyCodeCount ? kKeys[code].scanCode : -1;
}

// A linear search returns the first row with this scan code; a scan code that falls between rows,
// such as 0x54, finds none and gives -1.
int KeyOfScanCode(int scanCode) {
    for (int code = 0; code < kKeyCodeCount; ++code) {
        if (kKeys[code].scanCode == scanCode) {
            return code;
        }
    }
    return -1;
}

// Both branches are C strings turned into the returned string; the empty one marks a code outside
// the table.
std::string KeyDisplayName(int code) {
    return code >= 0 && code < kKeyCodeCount ? kKeys[code].name : "";
}

std::string PadDisplayName(int code) {
    // Code 128 gives "Pad -YAxis" and 133 gives "Pad +ZAxis"; 134 falls through to the number.
    if (code >= 128 && code < 128 + static_cast<int>(kAxisSuffixes.size())) {
        return std::string("Pad ") + kAxisSuffixes[code - 128];
    }
    // Widening before adding one keeps the largest int from overflowing; button 0 reads "Pad 1",
    // code 134 "Pad 135", and -1 "Pad 0".
    return "Pad " + std::to_string(static_cast<long long>(code) + 1);
}

} // namespace InputSystem
} // namespace Velox
