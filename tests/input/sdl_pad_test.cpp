/*
 * Runs the input system against an SDL virtual joystick and checks what the pad device reports.
 * Pads are listed when a device is first requested for a newly bound window. After that, Update
 * both polls them and notices pads plugged in or out. The tests therefore call GetDevice before
 * FindPad.
 */
#include "input/axis_binds.h"
#include "input/input_system.h"
#include "tests/input/virtual_pad.h"

#include <gtest/gtest.h>

using namespace Velox::InputSystem;

namespace {

// Each test binds the system to a window of its own, so the pads are listed anew.
VxInputSystem& FreshSystem() {
    // Each call uses the address of a different element as the window, cycling after 64 calls, so
    // each test binds a window not used before.
    static int windows[64];
    static int next = 0;
    return VxInputSystem::Create(&windows[next++ % 64]);
}

std::shared_ptr<VxGamePadDevice> Pad0(VxInputSystem& system) {
    // The request lists the devices for the window; FindPad only looks them up.
    system.GetDevice(DeviceType::kGamePad, 0);
    return system.FindPad(0);
}

} // namespace

TEST(SdlPad, ButtonsAxesAndHatOfAnAttachedPad) {
    VxInputSystem& system = FreshSystem();
    ASSERT_TRUE(system.PadsAvailable()) << SDL_GetError();
    sr_test::VirtualPad stick;
    ASSERT_TRUE(stick.Attached()) << SDL_GetError();
    // The stick's address serves as a new window, so the pad list is built again.
    system.Create(&stick); // lists the pads with the stick attached
    const std::shared_ptr<VxGamePadDevice> pad = Pad0(system);
    ASSERT_TRUE(pad && !pad->IsNull());
    AddAxisBinds(*pad);
    AddAxisBinds(*pad);
    EXPECT_EQ(pad->GetBindCount(), 6) << "binds are added once";
    // The 16 keys are the virtual stick's 16 buttons, while the six binds use codes 128 to 133.
    EXPECT_EQ(pad->GetKeyCount(), 16);
    EXPECT_EQ(pad->GetStatus(), DeviceStatus::kInUse);

    stick.Button(3, true);
    system.Update();
    EXPECT_TRUE(pad->IsPressed(3));
    system.Update();
    EXPECT_TRUE(pad->IsDown(3));
    EXPECT_FALSE(pad->IsPressed(3)) << "held";
    stick.Button(3, false);
    system.Update();
    EXPECT_TRUE(pad->IsReleased(3));

    stick.Axis(1, 8192); // within the dead zone
    system.Update();
    // Codes 128 to 133 are the six axis binds, and none may be down while the Y axis stays inside
    // the dead zone.
    for (int code = 128; code < 134; ++code) {
        EXPECT_FALSE(pad->IsDown(code)) << code;
    }
    stick.Axis(1, -32768);
    system.Update();
    // Full negative Y scales to exactly -1 and fires the up bind, code 128, while its opposite,
    // 130, stays up.
    EXPECT_FLOAT_EQ(pad->GetY(), -1.0f);
    EXPECT_TRUE(pad->IsPressed(128)) << "stick up";
    EXPECT_FALSE(pad->IsDown(130));
    stick.Axis(1, 0);
    stick.Axis(0, 20000);
    stick.Axis(2, -20000);
    // One update sees three axis changes: Y back at centre releases 128, X at 20000 fires +X
    // (129), and Z at -20000 fires -Z (132).
    system.Update();
    EXPECT_TRUE(pad->IsReleased(128));
    EXPECT_TRUE(pad->IsPressed(129)) << "+X";
    EXPECT_TRUE(pad->IsPressed(132)) << "-Z";
    EXPECT_FALSE(pad->IsDown(134)) << "no bind state beyond the six";

    stick.Hat(SDL_HAT_RIGHT);
    system.Update();
    EXPECT_EQ(pad->GetPov(), 9000u);
}

TEST(SdlPad, PluggedInAndOutWhileInUse) {
    VxInputSystem& system = FreshSystem();
    ASSERT_TRUE(system.PadsAvailable()) << SDL_GetError();
    EXPECT_TRUE(Pad0(system)->IsNull()) << "no pad attached";
    system.Update();

    sr_test::VirtualPad stick;
    ASSERT_TRUE(stick.Attached());
    system.Update(); // finds the new pad
    std::shared_ptr<VxGamePadDevice> pad = system.FindPad(0);
    ASSERT_FALSE(pad->IsNull()) << "found without listing the pads again";
    AddAxisBinds(*pad);
    stick.Button(0, true);
    system.Update();
    EXPECT_TRUE(pad->IsPressed(0));

    stick.Unplug();
    system.Update();
    // Unplugging mid-use keeps the device object but drops its state and marks it in use yet
    // unreadable.
    EXPECT_FALSE(pad->IsDown(0)) << "an unplugged pad reads as released";
    EXPECT_EQ(pad->GetStatus(), DeviceStatus::kInUseUnreadable);

    sr_test::VirtualPad again;
    ASSERT_TRUE(again.Attached());
    system.Update();
    pad = system.FindPad(0);
    ASSERT_FALSE(pad->IsNull());
    EXPECT_EQ(pad->GetStatus(), DeviceStatus::kInUse) << "the replugged pad takes index 0";

    again.Unplug();
    VxInputSystem& reopened = FreshSystem();
    EXPECT_TRUE(Pad0(reopened)->IsNull()) << "listed anew: no pad";
}

TEST(InputSystem, DevicesByTypeAndIndex) {
    VxInputSystem& system = FreshSystem();
    EXPECT_EQ(system.Find(DeviceType::kKeyboard, 0), nullptr) << "listed on first request";
    // Any keyboard index gives the one keyboard device, which a request marks in use and
    // ReleaseDevice returns to idle.
    const auto keyboard = system.GetDevice(DeviceType::kKeyboard, 7);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(system.GetDevice(DeviceType::kKeyboard, 0), keyboard);
    EXPECT_EQ(keyboard->GetStatus(), DeviceStatus::kInUse);
    system.ReleaseDevice(keyboard);
    EXPECT_EQ(keyboard->GetStatus(), DeviceStatus::kIdle);
    EXPECT_EQ(system.GetDevice(static_cast<DeviceType>(2), 0), nullptr);

    // A pad index with no attached pad still yields a device that keeps that index, while a
    // negative index yields nothing.
    const auto pad3 = system.GetDevice(DeviceType::kGamePad, 3);
    ASSERT_NE(pad3, nullptr);
    EXPECT_EQ(pad3->GetIndex(), 3);
    EXPECT_EQ(system.FindPad(3), pad3);
    EXPECT_EQ(system.GetDevice(DeviceType::kGamePad, -1), nullptr);

    // Bound to the same window again: the same devices.
    EXPECT_EQ(&VxInputSystem::Create(nullptr), &system);
    EXPECT_EQ(system.Find(DeviceType::kKeyboard, 0), nullptr) << "another window: released";
}
