// One step of the settings window's key capture, run on every tick of its
// 16 ms timer: when a binding cell has the focus and a key (keyboard column)
// or a button or stick direction of pad 0 (pad column) went down since the
// previous tick, that input becomes the cell's code and the focus moves one
// row down (the last row keeps it). Held inputs are not fresh, so holding a
// key fills one cell only. Nothing is captured while no cell has the focus.
#pragma once

#include "input/input_system.h"

#include <optional>

enum class BindingColumn { kNone, kKeyboard, kPad };

// Which cell has the focus: a column and a row 0..13.
struct BindingFocus {
    BindingColumn column = BindingColumn::kNone;
    int row = 0;
};

struct CaptureResult {
    int code;     // the new code of the focused cell
    int focusRow; // where the focus goes, in the same column
};

// Gives pad 0 its six stick directions; called once per tick, so that a pad
// plugged in while the window is open reports them too.
void PrepareCapturePad(Velox::InputSystem::VxInputSystem& system);

// Polls the system and looks for a fresh input for the focused cell. A
// keyboard cell takes the lowest key code pressed; a pad cell the lowest
// button, then (overriding it) the lowest stick direction. Nothing when no
// cell has the focus or nothing fresh came.
std::optional<CaptureResult> CaptureStep(Velox::InputSystem::VxInputSystem& system,
                                         BindingFocus focus);
