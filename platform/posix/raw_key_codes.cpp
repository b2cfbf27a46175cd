#include "platform/raw_key_codes.h"

#include <linux/input-event-codes.h>

// On X the raw flags are the hardware key code of the key. X servers with the
// evdev or libinput driver number keys as the Linux input layer's key code
// plus 8, which is what this mapping assumes.
namespace platform {
namespace {

constexpr unsigned kXKeyCodeOffset = 8;

struct ExtendedKey {
    unsigned linuxCode;
    int scanCode;
};

// Keys past the numeric pad's full stop, where the two numberings part.
constexpr ExtendedKey kExtendedKeys[] = {
    {KEY_102ND, 0x56},
    {KEY_F11, 0x57},
    {KEY_F12, 0x58},
    {KEY_F13, 0x64},
    {KEY_F14, 0x65},
    {KEY_F15, 0x66},
    {KEY_KATAKANAHIRAGANA, 0x70},
    {KEY_RO, 0x73},
    {KEY_HENKAN, 0x79},
    {KEY_MUHENKAN, 0x7B},
    {KEY_YEN, 0x7D},
    {KEY_KPEQUAL, 0x8D},
    {KEY_PREVIOUSSONG, 0x90},
    {KEY_NEXTSONG, 0x99},
    {KEY_KPENTER, 0x9C},
    {KEY_RIGHTCTRL, 0x9D},
    {KEY_MUTE, 0xA0},
    {KEY_CALC, 0xA1},
    {KEY_PLAYPAUSE, 0xA2},
    {KEY_STOPCD, 0xA4},
    {KEY_VOLUMEDOWN, 0xAE},
    {KEY_VOLUMEUP, 0xB0},
    {KEY_HOMEPAGE, 0xB2},
    {KEY_KPCOMMA, 0xB3},
    {KEY_KPSLASH, 0xB5},
    {KEY_SYSRQ, 0xB7},
    {KEY_RIGHTALT, 0xB8},
    {KEY_PAUSE, 0xC5},
    {KEY_HOME, 0xC7},
    {KEY_UP, 0xC8},
    {KEY_PAGEUP, 0xC9},
    {KEY_LEFT, 0xCB},
    {KEY_RIGHT, 0xCD},
    {KEY_END, 0xCF},
    {KEY_DOWN, 0xD0},
    {KEY_PAGEDOWN, 0xD1},
    {KEY_INSERT, 0xD2},
    {KEY_DELETE, 0xD3},
    {KEY_LEFTMETA, 0xDB},
    {KEY_RIGHTMETA, 0xDC},
    {KEY_COMPOSE, 0xDD},
    {KEY_POWER, 0xDE},
    {KEY_SLEEP, 0xDF},
    {KEY_WAKEUP, 0xE3},
    {KEY_SEARCH, 0xE5},
    {KEY_BOOKMARKS, 0xE6},
    {KEY_REFRESH, 0xE7},
    {KEY_STOP, 0xE8},
    {KEY_FORWARD, 0xE9},
    {KEY_BACK, 0xEA},
    {KEY_COMPUTER, 0xEB},
    {KEY_MAIL, 0xEC},
    {KEY_MEDIA, 0xED},
};

} // namespace

int ScanCodeFromRawKeyFlags(unsigned rawKeyFlags) {
    const unsigned xKeyCode = rawKeyFlags;
    if (xKeyCode < kXKeyCodeOffset) {
        return 0;
    }
    const unsigned linuxCode = xKeyCode - kXKeyCodeOffset;
    // Escape to the numeric pad's full stop: the same numbers in both.
    if (linuxCode >= KEY_ESC && linuxCode <= KEY_KPDOT) {
        return static_cast<int>(linuxCode);
    }
    for (const ExtendedKey& key : kExtendedKeys) {
        if (key.linuxCode == linuxCode) {
            return key.scanCode;
        }
    }
    return 0;
}

} // namespace platform
