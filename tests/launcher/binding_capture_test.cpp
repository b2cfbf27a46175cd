/*
 * Checks CaptureStep, which advances the input state and, for the focused cell of the binding
 * table, returns the code of a freshly pressed input with the row the focus moves to. Keyboard
 * cells take only keys, and pad cells only pad buttons and stick directions. An input already held
 * when the step runs doesn't count.
 */
#include "launcher/src/core/settings/binding_capture.h"
#include "tests/input/virtual_pad.h"

#include <gtest/gtest.h>

using namespace Velox::InputSystem;

namespace {

struct Capture : testing::Test {
    int window = 0;
    VxInputSystem& system = VxInputSystem::Create(&window);
    // Declared before keyboard so that this request, which lists the devices, runs before
    // FindKeyboard is dereferenced, since members initialise in declaration order.
    std::shared_ptr<IVeloxInputDevice> keyboardDevice = system.GetDevice(DeviceType::kKeyboard, 0);
    VxEventKeyboardDevice& keyboard = *system.FindKeyboard();
};

} // namespace

TEST_F(Capture, KeyboardCellTakesTheLowestFreshKey) {
    const BindingFocus row5{BindingColumn::kKeyboard, 5};
    keyboard.KeyDown(0x2C); // Z, held before the cell had the focus
    // Even with no focus the step latches Z, so the next step sees it as held rather than fresh.
    EXPECT_FALSE(CaptureStep(system, {}).has_value()) << "no cell focused";
    EXPECT_FALSE(CaptureStep(system, row5).has_value()) << "held, not fresh";
    keyboard.KeyUp(0x2C);
    // This step latches the release, so later presses are fresh again.
    CaptureStep(system, row5);

    keyboard.KeyDown(0x39); // Space, key code 56
    keyboard.KeyDown(0x2C); // Z, key code 43
    // With two fresh keys in one step, the lower key code wins and the focus moves down one row.
    const auto result = CaptureStep(system, row5);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, 43);
    EXPECT_EQ(result->focusRow, 6);

    keyboard.KeyDown(0xC8); // Up
    const auto last = CaptureStep(system, {BindingColumn::kKeyboard, 13});
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->code, 120);
    EXPECT_EQ(last->focusRow, 13) << "the last row keeps the focus";

    keyboard.KeyDown(0x1E);
    EXPECT_FALSE(CaptureStep(system, {BindingColumn::kPad, 0}).has_value())
        << "a key doesn't fill a pad cell";
}

TEST_F(Capture, PadCellTakesButtonsThenStickDirections) {
    system.GetDevice(DeviceType::kGamePad, 0);
    const BindingFocus pad2{BindingColumn::kPad, 2};
    EXPECT_FALSE(CaptureStep(system, pad2).has_value()) << "no pad: nothing";

    sr_test::VirtualPad stick;
    ASSERT_TRUE(stick.Attached()) << SDL_GetError();
    CaptureStep(system, pad2); // the plugged-in pad is taken in
    stick.Button(3, true);
    auto result = CaptureStep(system, pad2);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, 3);
    EXPECT_FALSE(CaptureStep(system, pad2).has_value()) << "held";

    stick.Axis(1, -8192);
    EXPECT_FALSE(CaptureStep(system, pad2).has_value()) << "within the dead zone";
    stick.Button(5, true);
    // -8193 is just past the 8192 dead zone.
    stick.Axis(1, -8193);
    result = CaptureStep(system, pad2);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, 128) << "a button and a direction together: the direction";
    EXPECT_EQ(result->focusRow, 3);
}
