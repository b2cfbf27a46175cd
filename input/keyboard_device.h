// The keyboard: 256 key states indexed by scan code (bit 7 set: down), queried
// by key code (key_table.h).
#pragma once

#include "input/input_device.h"

#include <array>
#include <cstdint>

namespace Velox {
namespace InputSystem {

using KeyState = std::array<std::uint8_t, 256>;

class VxKeyboardDevice : public IVeloxInputDevice, public IVeloxKeyBase {
public:
    // The current state.
    virtual const KeyState& GetState() const = 0;
};

// A keyboard fed by a window's key events instead of reading the hardware:
// the window passes every key going down or up (as a scan code) while it is
// active, and each Update takes what happened since the previous one. A key
// that went down and up again between two updates still counts as down for
// one update, so a short tap is never lost between two polls.
class VxEventKeyboardDevice : public VxKeyboardDevice {
public:
    VxEventKeyboardDevice();

    // --- fed by the window; scan codes outside 1..255 are ignored ---
    // A repeated key-down of a key that is down (auto-repeat) changes nothing.
    void KeyDown(int scanCode);
    void KeyUp(int scanCode);
    // The window lost the keyboard: every key counts as up from now on, and
    // the current state is cleared, so nothing held before is seen as fresh
    // or held afterwards.
    void LoseFocus();

    // Set by the input system.
    void SetStatus(DeviceStatus status) { status_ = status; }

    DeviceType GetType() const override { return DeviceType::kKeyboard; }
    DeviceStatus GetStatus() const override { return status_; }
    int GetIndex() const override { return 0; }
    void Update() override;

    void ClearKeys() override;
    void ClearKey(int code) override;
    bool IsDown(int code) const override;
    bool IsPressed(int code) const override;
    bool IsReleased(int code) const override;
    int GetKeyCount() const override;

    const KeyState& GetState() const override { return buffers_[current_]; }

private:
    const KeyState& Previous() const { return buffers_[1 - current_]; }

    DeviceStatus status_ = DeviceStatus::kIdle;
    std::array<KeyState, 2> buffers_{};
    int current_ = 0;
    KeyState held_{};     // down now, as the events tell
    KeyState wentDown_{}; // went down since the last update
};

} // namespace InputSystem
} // namespace Velox
