// Game pads: buttons by index (pad codes below 128), axes as -1.0 .. 1.0, the
// first hat as a point-of-view angle, and binds that turn axis deflections
// into extra pad codes from 128 on.
#pragma once

#include "input/input_device.h"

#include <cstdint>
#include <memory>

namespace Velox {
namespace InputSystem {

class VxGamePadDevice;

// Reports one pad code (128 or more) as down while Test says so.
class IVeloxGamePadKeyBind {
public:
    virtual int GetCode() const = 0;
    // Whether the bind fires for the pad's current axis values.
    virtual bool Test(const VxGamePadDevice& pad) const = 0;
    virtual ~IVeloxGamePadKeyBind() = default;
};

// Point of view of a centred hat (and of a pad without hats).
constexpr std::uint32_t kPovCentred = 0xFFFFFFFF;

class VxGamePadDevice : public IVeloxInputDevice, public IVeloxKeyBase {
public:
    // True for the stand-in of an index that has no pad behind it.
    virtual bool IsNull() const = 0;
    virtual int GetAxisCount() const = 0;
    virtual float GetX() const = 0;
    virtual float GetY() const = 0;
    virtual float GetZ() const = 0;
    virtual float GetRx() const = 0;
    virtual float GetRy() const = 0;
    virtual float GetRz() const = 0;
    // Hundredths of a degree clockwise from up, kPovCentred when centred.
    virtual std::uint32_t GetPov() const = 0;

    // The bind states: one byte per code from 128 on. Binds need room first.
    virtual void GrowBindStates(int count) = 0;
    virtual int GetBindStateCount() const = 0;
    virtual void ClearBinds() = 0;
    // Takes a bind whose code has a button or a bind state; ignores others.
    virtual void AddBind(std::shared_ptr<IVeloxGamePadKeyBind> bind) = 0;
    // Removes the first entry that holds this very bind object.
    virtual void RemoveBind(const std::shared_ptr<IVeloxGamePadKeyBind>& bind) = 0;
    virtual int GetBindCount() const = 0;
};

// A raw axis value (-32768 .. 32767) as -1.0 .. 1.0, with a dead zone of 8192
// on either side of the centre that reads as 0.
float AxisValue(int raw);

} // namespace InputSystem
} // namespace Velox
