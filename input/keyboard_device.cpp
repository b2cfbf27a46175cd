/*
 * Turns a window's key events into polled keyboard state: KeyDown and KeyUp keep held_ and latch
 * wentDown_, and each Update flips between two buffers and fills the new current one from both.
 * IsDown reads the current buffer, while IsPressed and IsReleased compare it with the previous
 * one, so each edge shows for one Update.
 */
#include "input/keyboard_device.h"

#include "input/key_table.h"

namespace Velox {
namespace InputSystem {
namespace {

constexpr std::uint8_t kDown = 0x80;

bool ValidScanCode(int scanCode) {
    return scanCode > 0 && scanCode < 256;
}

bool IsDownIn(const KeyState& state, int code) {
    const int scanCode = ScanCodeOfKey(code);
    return scanCode >= 0 && (state[scanCode] & kDown) != 0;
}

} // namespace

VxEventKeyboardDevice::VxEventKeyboardDevice() = default;

void VxEventKeyboardDevice::KeyDown(int scanCode) {
    // A key that is already held is ignored, so auto-repeat downs don't latch it again.
    if (!ValidScanCode(scanCode) || held_[scanCode] != 0) {
        return;
    }
    held_[scanCode] = kDown;
    wentDown_[scanCode] = kDown;
}

void VxEventKeyboardDevice::KeyUp(int scanCode) {
    if (ValidScanCode(scanCode)) {
        held_[scanCode] = 0;
    }
}

void VxEventKeyboardDevice::LoseFocus() {
    held_.fill(0);
    wentDown_.fill(0);
    ClearKeys();
}

void VxEventKeyboardDevice::Update() {
    current_ = 1 - current_;
    KeyState& state = buffers_[current_];
    for (std::size_t i = 0; i < state.size(); ++i) {
        // A latched key counts as down even if it was released since: a down and an up of scan
        // code 30 within one poll give state[30] = 0x80 now and 0 after the next Update.
        state[i] = held_[i] | wentDown_[i];
    }
    wentDown_.fill(0);
}

void VxEventKeyboardDevice::ClearKeys() {
    buffers_[current_].fill(0);
}

void VxEventKeyboardDevice::ClearKey(int code) {
    const int scanCode = ScanCodeOfKey(code);
    if (scanCode >= 0) {
        buffers_[current_][scanCode] = 0;
    }
}

bool VxEventKeyboardDevice::IsDown(int code) const {
    return IsDownIn(GetState(), code);
}

bool VxEventKeyboardDevice::IsPressed(int code) const {
    return IsDownIn(GetState(), code) && !IsDownIn(Previous(), code);
}

bool VxEventKeyboardDevice::IsReleased(int code) const {
    return !IsDownIn(GetState(), code) && IsDownIn(Previous(), code);
}

int VxEventKeyboardDevice::GetKeyCount() const {
    return kKeyCodeCount;
}

} // namespace InputSystem
} // namespace Velox
