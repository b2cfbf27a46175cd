// X hardware key codes (what an X server reports for a physical key, and what
// the toolkit's key events carry as their raw code on X) as keyboard scan codes.
#pragma once

namespace Velox {
namespace InputSystem {

// The scan code (see key_table.h) of an X key code; 0 for a key that has none.
// X servers with the evdev or libinput driver number keys as the Linux input
// layer's key code plus 8, which is what this mapping assumes.
int ScanCodeFromXKeyCode(unsigned xKeyCode);

} // namespace InputSystem
} // namespace Velox
