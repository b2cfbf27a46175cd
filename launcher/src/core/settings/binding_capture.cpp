/*
 * Each call polls the input system once and picks an input for the focused cell. For a keyboard
 * cell that is a pressed key code. For a pad cell it is a pressed button of pad 0, replaced by a
 * pressed bind state from code 128 up. A hit also advances the focus row unless the row is the
 * last one.
 */
#include "launcher/src/core/settings/binding_capture.h"

#include "input/axis_binds.h"
#include "launcher/src/core/settings/setting_ini_data.h"

using namespace Velox::InputSystem;

namespace {

// The lowest code in [first, first + count) that went down since the last poll.
std::optional<int> FirstPressed(const IVeloxKeyBase& keys, int first, int count) {
    // The scan stops at the first hit. With keys 5 and 9 both fresh, 5 is returned and 9 is not
    // reported on this tick.
    for (int code = first; code < first + count; ++code) {
        if (keys.IsPressed(code)) {
            return code;
        }
    }
    return std::nullopt;
}

} // namespace

void PrepareCapturePad(VxInputSystem& system) {
    if (const std::shared_ptr<VxGamePadDevice> pad = system.FindPad(0)) {
        AddAxisBinds(*pad);
    }
}

std::optional<CaptureResult> CaptureStep(VxInputSystem& system, BindingFocus focus) {
    // The binds are added before Update so that a pad attached since the last tick already reports
    // its stick directions on this poll.
    PrepareCapturePad(system);
    system.Update();
    // The poll above runs even without a valid focus. A press made while nothing is focused has
    // therefore been consumed and cannot fill a cell on a later tick.
    if (focus.row < 0 || focus.row >= kBindingCount) {
        return std::nullopt;
    }
    std::optional<int> code;
    switch (focus.column) {
    case BindingColumn::kNone:
        return std::nullopt;
    case BindingColumn::kKeyboard:
        if (const auto keyboard = system.FindKeyboard()) {
            code = FirstPressed(*keyboard, 0, keyboard->GetKeyCount());
        }
        break;
    case BindingColumn::kPad:
        if (const auto pad = system.FindPad(0)) {
            code = FirstPressed(*pad, 0, pad->GetKeyCount());
            if (const auto axis = FirstPressed(*pad, 128, pad->GetBindStateCount())) {
                code = axis;
            }
        }
        break;
    }
    if (!code) {
        return std::nullopt;
    }
    // With rows 0..13, row 12 moves the focus to 13, and row 13 stays at 13.
    const int next = focus.row + 1 < kBindingCount ? focus.row + 1 : focus.row;
    return CaptureResult{*code, next};
}
