/*
 * Drives the keyboard and pad devices by hand and checks what they answer. The keyboard takes
 * KeyDown and KeyUp by scan code but answers by key code, and only from what the latest Update
 * latched. The axis tests check the scaling of raw stick values, and the six direction binds on a
 * pad whose axes the test sets.
 */
#include "input/axis_binds.h"
#include "input/keyboard_device.h"
#include "input/null_game_pad.h"

#include <gtest/gtest.h>

using namespace Velox::InputSystem;

namespace {

constexpr int kZ = 43;     // key code of Z (scan code 0x2C)
constexpr int kSpace = 56; // scan code 0x39

struct KeyQuery {
    bool down;
    bool pressed;
    bool released;
};

KeyQuery Query(const VxEventKeyboardDevice& keyboard, int code) {
    return {keyboard.IsDown(code), keyboard.IsPressed(code), keyboard.IsReleased(code)};
}

void ExpectQuery(const VxEventKeyboardDevice& keyboard, int code, KeyQuery expected,
                 const char* when) {
    const KeyQuery got = Query(keyboard, code);
    EXPECT_EQ(got.down, expected.down) << when;
    EXPECT_EQ(got.pressed, expected.pressed) << when;
    EXPECT_EQ(got.released, expected.released) << when;
}

} // namespace

TEST(EventKeyboard, FreshPressHeldAndReleased) {
    VxEventKeyboardDevice keyboard;
    keyboard.KeyDown(0x2C);
    // Events only take effect at Update, so a key that went down but hasn't been latched yet still
    // reads as up.
    ExpectQuery(keyboard, kZ, {false, false, false}, "before any update");
    keyboard.Update();
    ExpectQuery(keyboard, kZ, {true, true, false}, "first update after going down");
    keyboard.KeyDown(0x2C); // auto-repeat
    keyboard.Update();
    // A second KeyDown while the key is held is a repeat: the key stays down but is not pressed
    // anew.
    ExpectQuery(keyboard, kZ, {true, false, false}, "held, repeats included");
    keyboard.KeyUp(0x2C);
    keyboard.Update();
    ExpectQuery(keyboard, kZ, {false, false, true}, "let go");
    keyboard.Update();
    ExpectQuery(keyboard, kZ, {false, false, false}, "still up");

    // A tap between two updates is seen once.
    keyboard.KeyDown(0x39);
    keyboard.KeyUp(0x39);
    keyboard.Update();
    ExpectQuery(keyboard, kSpace, {true, true, false}, "tap");
    keyboard.Update();
    // The KeyUp queued with the tap takes effect one update later, as a release.
    ExpectQuery(keyboard, kSpace, {false, false, true}, "after the tap");
}

TEST(EventKeyboard, LosingFocusForgetsHeldKeys) {
    VxEventKeyboardDevice keyboard;
    keyboard.KeyDown(0x2C);
    keyboard.Update();
    // LoseFocus clears held keys at once, without waiting for Update, and the next Update doesn't
    // report Z as a fresh press either.
    keyboard.LoseFocus();
    EXPECT_FALSE(keyboard.IsDown(kZ));
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsPressed(kZ)) << "the key-up went elsewhere";
    keyboard.KeyDown(0x2C);
    keyboard.Update();
    EXPECT_TRUE(keyboard.IsPressed(kZ)) << "pressing it again counts";

    for (const int scanCode : {0, -5, 256, 1000}) {
        keyboard.KeyDown(scanCode); // ignored, no crash
    }
    EXPECT_FALSE(keyboard.IsDown(-1));
    EXPECT_FALSE(keyboard.IsDown(144));
    // Valid key codes run from 0 to 143, so 144 and -1 both read as up.
    EXPECT_EQ(keyboard.GetKeyCount(), 144);
}

TEST(AxisValue, DeadZoneAndScale) {
    // A raw value within 8192 of zero maps to 0. Beyond that, positive values scale over the 24575
    // steps from 8192 to 32767, and negative ones over the 24576 steps down to -32768, so 8193
    // gives 1/24575 and -8193 gives -1/24576.
    const std::pair<int, float> rows[] = {
        {32767, 1.0f},           {-32768, -1.0f},           {8192, 0.0f}, {-8192, 0.0f}, {0, 0.0f},
        {8193, 1.0f / 24575.0f}, {-8193, -1.0f / 24576.0f},
    };
    for (const auto& [raw, value] : rows) {
        EXPECT_FLOAT_EQ(AxisValue(raw), value) << raw;
    }
}

TEST(AxisBinds, FireInTheirDirectionOnly) {
    struct FakePad : VxNullGamePadDevice {
        FakePad() : VxNullGamePadDevice(0) {}
        float x = 0, y = 0, z = 0;
        float GetX() const override { return x; }
        float GetY() const override { return y; }
        float GetZ() const override { return z; }
    } pad;
    const VxYAxisMinusBind up;
    const VxYAxisPlusBind down;
    const VxXAxisMinusBind left;
    const VxXAxisPlusBind right;
    const VxZAxisMinusBind zMinus;
    const VxZAxisPlusBind zPlus;
    EXPECT_EQ(up.GetCode(), 128);
    EXPECT_EQ(right.GetCode(), 129);
    EXPECT_EQ(down.GetCode(), 130);
    EXPECT_EQ(left.GetCode(), 131);
    EXPECT_EQ(zMinus.GetCode(), 132);
    EXPECT_EQ(zPlus.GetCode(), 133);

    // Y at -0.5 fires the up (minus) bind, and X at only 0.1 is enough for the plus bind, while Z
    // at exactly 0 fires neither.
    pad.y = -0.5f;
    pad.x = 0.1f;
    pad.z = 0.0f;
    EXPECT_TRUE(up.Test(pad));
    EXPECT_FALSE(down.Test(pad));
    EXPECT_TRUE(right.Test(pad));
    EXPECT_FALSE(left.Test(pad));
    EXPECT_FALSE(zMinus.Test(pad)) << "centred";
    EXPECT_FALSE(zPlus.Test(pad)) << "centred";
    EXPECT_FALSE(VxYAxisPlusBind(-0.9f).Test(pad)) << "a Plus bind needs a value above 0";
}

TEST(NullPad, AnswersNothing) {
    VxNullGamePadDevice pad(2);
    pad.Update();
    // A null pad has no keys, so adding the axis binds leaves its bind count at 0, and every query
    // answers false or a fixed value.
    AddAxisBinds(pad);
    EXPECT_TRUE(pad.IsNull());
    EXPECT_EQ(pad.GetIndex(), 2);
    EXPECT_EQ(pad.GetStatus(), DeviceStatus::kIdle);
    EXPECT_EQ(pad.GetKeyCount(), 0);
    EXPECT_EQ(pad.GetBindCount(), 0);
    EXPECT_EQ(pad.GetPov(), 0xFFFFFFFFu);
    EXPECT_FALSE(pad.IsPressed(0));
    EXPECT_FALSE(pad.IsDown(128));
}
