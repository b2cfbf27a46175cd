// The pad of an index that has no pad behind it: never reports input, is
// always idle and ignores updates and binds.
#pragma once

#include "input/game_pad_device.h"

namespace Velox {
namespace InputSystem {

// Answers for an index that has no SDL joystick: every query reads as released, centred and empty,
// so callers can query it like any other pad.
class VxNullGamePadDevice : public VxGamePadDevice {
public:
    // The index is only reported back through GetIndex.
    explicit VxNullGamePadDevice(int index) : index_(index) {}

    DeviceType GetType() const override { return DeviceType::kGamePad; }
    DeviceStatus GetStatus() const override { return DeviceStatus::kIdle; }
    int GetIndex() const override { return index_; }
    void Update() override {}

    void ClearKeys() override {}
    void ClearKey(int) override {}
    bool IsDown(int) const override { return false; }
    bool IsPressed(int) const override { return false; }
    bool IsReleased(int) const override { return false; }
    int GetKeyCount() const override { return 0; }

    // The manager uses this to tell it from a real pad: it is left out of GetCount, and its slot
    // is the first one a newly taken pad can fill.
    bool IsNull() const override { return true; }
    int GetAxisCount() const override { return 0; }
    float GetX() const override { return 0.0f; }
    float GetY() const override { return 0.0f; }
    float GetZ() const override { return 0.0f; }
    float GetRx() const override { return 0.0f; }
    float GetRy() const override { return 0.0f; }
    float GetRz() const override { return 0.0f; }
    // Centred, the same value an SDL pad gives when its first hat points nowhere.
    std::uint32_t GetPov() const override { return kPovCentred; }

    void GrowBindStates(int) override {}
    int GetBindStateCount() const override { return 0; }
    void ClearBinds() override {}
    // A bind handed in is dropped at once, so GetBindCount stays 0.
    void AddBind(std::shared_ptr<IVeloxGamePadKeyBind>) override {}
    void RemoveBind(const std::shared_ptr<IVeloxGamePadKeyBind>&) override {}
    int GetBindCount() const override { return 0; }

private:
    int index_;
};

} // namespace InputSystem
} // namespace Velox
