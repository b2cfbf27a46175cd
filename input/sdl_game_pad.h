// A game pad read through an SDL joystick: axes 0..5 are X, Y, Z, Rx, Ry, Rz,
// up to 128 buttons, and up to four hats as point-of-view angles. The
// joystick's state is brought up to date by SDL_JoystickUpdate, which the pad
// manager calls once per poll before the pads' Update.
#pragma once

#include "input/game_pad_device.h"
#include "input/sdl_library.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Velox {
namespace InputSystem {

class VxSdlGamePadDevice : public VxGamePadDevice {
public:
    static constexpr int kMaxButtons = 128;

    // Takes over one joystick opened through `sdl` (closed by the destructor).
    VxSdlGamePadDevice(const SdlLibrary& sdl, int index, SDL_Joystick* joystick);
    ~VxSdlGamePadDevice() override;
    VxSdlGamePadDevice(const VxSdlGamePadDevice&) = delete;
    VxSdlGamePadDevice& operator=(const VxSdlGamePadDevice&) = delete;

    // Whether the joystick is still plugged in.
    bool IsAttached() const;
    SDL_JoystickID GetInstanceId() const { return instanceId_; }
    void SetStatus(DeviceStatus status) { status_ = status; }

    DeviceType GetType() const override { return DeviceType::kGamePad; }
    // In use but unplugged reads as kInUseUnreadable.
    DeviceStatus GetStatus() const override;
    int GetIndex() const override { return index_; }
    // An unplugged pad reads as all released and centred.
    void Update() override;

    void ClearKeys() override;
    void ClearKey(int code) override;
    bool IsDown(int code) const override;
    bool IsPressed(int code) const override;
    bool IsReleased(int code) const override;
    int GetKeyCount() const override { return buttonCount_; }

    bool IsNull() const override { return false; }
    int GetAxisCount() const override { return axisCount_; }
    float GetX() const override { return AxisValue(Current().axes[0]); }
    float GetY() const override { return AxisValue(Current().axes[1]); }
    float GetZ() const override { return AxisValue(Current().axes[2]); }
    float GetRx() const override { return AxisValue(Current().axes[3]); }
    float GetRy() const override { return AxisValue(Current().axes[4]); }
    float GetRz() const override { return AxisValue(Current().axes[5]); }
    std::uint32_t GetPov() const override { return Current().povs[0]; }
    int GetPovCount() const { return hatCount_; }

    void GrowBindStates(int count) override;
    int GetBindStateCount() const override { return static_cast<int>(bindStates_[0].size()); }
    void ClearBinds() override { binds_.clear(); }
    void AddBind(std::shared_ptr<IVeloxGamePadKeyBind> bind) override;
    void RemoveBind(const std::shared_ptr<IVeloxGamePadKeyBind>& bind) override;
    int GetBindCount() const override { return static_cast<int>(binds_.size()); }

private:
    struct State {
        std::array<std::int32_t, 6> axes{};
        std::array<std::uint32_t, 4> povs{kPovCentred, kPovCentred, kPovCentred, kPovCentred};
        std::array<std::uint8_t, kMaxButtons> buttons{};
    };

    const State& Current() const { return states_[current_]; }
    // The state byte of a code in buffer `which`; null for a code without one.
    const std::uint8_t* Byte(int which, int code) const;
    bool IsDownIn(int which, int code) const;

    const SdlLibrary& sdl_;
    int index_;
    SDL_Joystick* joystick_;
    SDL_JoystickID instanceId_;
    DeviceStatus status_ = DeviceStatus::kIdle;
    bool readable_ = false; // the latest Update could read the joystick
    int axisCount_;
    int buttonCount_;
    int hatCount_;
    std::array<State, 2> states_{};
    std::array<std::vector<std::uint8_t>, 2> bindStates_;
    int current_ = 0;
    std::vector<std::shared_ptr<IVeloxGamePadKeyBind>> binds_;
};

} // namespace InputSystem
} // namespace Velox
