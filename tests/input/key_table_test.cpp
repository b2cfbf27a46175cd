/*
 * Checks the tables that tie key codes to scan codes and display names, the names of pad codes,
 * and the map from X key codes to scan codes. Each keyboard row is checked both ways, so a key
 * code and its scan code must round-trip.
 */
#include "input/key_table.h"
#include "platform/raw_key_codes.h"

#include <gtest/gtest.h>

using namespace Velox::InputSystem;

TEST(KeyTable, RowsScanCodesAndNames) {
    struct Row {
        int code;
        int scanCode;
        const char* name;
    };
    const Row rows[] = {
        {0, 0x01, "Escape"}, {10, 0x0B, "D0"},           {41, 0x2A, "LeftShift"},
        {56, 0x39, "Space"}, {82, 0x53, "Decimal"},      {83, 0x56, "OEM_102"},
        {86, 0x64, "F13"},   {105, 0x9C, "NumPadEnter"}, {112, 0xB0, "VolumEU"},
        {120, 0xC8, "Up"},   {128, 0xD3, "Delete"},      {143, 0xED, "MediaSelect"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ScanCodeOfKey(row.code), row.scanCode) << row.name;
        EXPECT_EQ(KeyOfScanCode(row.scanCode), row.code) << row.name;
        EXPECT_EQ(KeyDisplayName(row.code), row.name);
    }
    // Codes outside the table give -1 and an empty name rather than reading past its ends.
    for (const int outside : {-1, 144, 200}) {
        EXPECT_EQ(ScanCodeOfKey(outside), -1) << outside;
        EXPECT_EQ(KeyDisplayName(outside), "") << outside;
    }
    EXPECT_EQ(KeyOfScanCode(0x54), -1) << "a gap of the scan codes";
    // Starting from 0 means the first scan code must be above 0, and each later one must exceed
    // the one before, so the scan codes strictly increase with the key code.
    int previous = 0;
    for (int code = 0; code < kKeyCodeCount; ++code) {
        EXPECT_GT(ScanCodeOfKey(code), previous) << "ascending at " << code;
        previous = ScanCodeOfKey(code);
    }
}

TEST(KeyTable, PadDisplayNames) {
    // Codes 128 to 133 are the six axis directions. Every other code, negative ones too, shows one
    // plus its value, so 0 is "Pad 1" and -1 is "Pad 0".
    const std::pair<int, const char*> rows[] = {
        {0, "Pad 1"},        {9, "Pad 10"},       {127, "Pad 128"},    {128, "Pad -YAxis"},
        {129, "Pad +XAxis"}, {130, "Pad +YAxis"}, {131, "Pad -XAxis"}, {132, "Pad -ZAxis"},
        {133, "Pad +ZAxis"}, {134, "Pad 135"},    {-1, "Pad 0"},
    };
    for (const auto& [code, name] : rows) {
        EXPECT_EQ(PadDisplayName(code), name) << code;
    }
}

TEST(RawKeyCodes, MapToScanCodes) {
    // The raw key flags on X: the key codes of a PC keyboard under the evdev driver.
    const std::tuple<unsigned, int, const char*> rows[] = {
        {9, 0x01, "Escape"},         {52, 0x2C, "Z"},
        {65, 0x39, "Space"},         {50, 0x2A, "LeftShift"},
        {111, 0xC8, "Up"},           {116, 0xD0, "Down"},
        {113, 0xCB, "Left"},         {114, 0xCD, "Right"},
        {79, 0x47, "NumPad7"},       {91, 0x53, "Decimal"},
        {104, 0x9C, "NumPadEnter"},  {106, 0xB5, "Divide"},
        {105, 0x9D, "RightControl"}, {108, 0xB8, "RightAlt"},
        {133, 0xDB, "LeftWindows"},  {95, 0x57, "F11"},
        {123, 0xB0, "VolumEU"},
    };
    for (const auto& [xKeyCode, scanCode, name] : rows) {
        EXPECT_EQ(platform::ScanCodeFromRawKeyFlags(xKeyCode), scanCode) << name;
        // The scan code found for each X key must lead back to a key whose display name matches
        // the row.
        EXPECT_EQ(KeyDisplayName(KeyOfScanCode(scanCode)), name);
    }
    // Key code 0 and the numbers with no key all map to scan code 0.
    EXPECT_EQ(platform::ScanCodeFromRawKeyFlags(0), 0);
    EXPECT_EQ(platform::ScanCodeFromRawKeyFlags(7), 0);
    EXPECT_EQ(platform::ScanCodeFromRawKeyFlags(255), 0) << "no such key";
}
