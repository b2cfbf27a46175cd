// The device interfaces of the input library. Every device is an
// IVeloxInputDevice (identity and polling) and an IVeloxKeyBase (key queries
// by code); the input system hands them out as shared pointers.
//
// Polling keeps two states per device, the previous and the current one, and
// Update moves the current one to the previous: IsPressed (down now, up at the
// previous update) tells a fresh press from a key that is held.
#pragma once

namespace Velox {
namespace InputSystem {

// GetType
enum class DeviceType { kKeyboard = 1, kGamePad = 3 };

// GetStatus: a device starts idle; the input system marks it in use when it
// hands it out, and polls the devices in use. A device in use that currently
// can't be read (a pad that was unplugged) reports kInUseUnreadable.
enum class DeviceStatus { kInUse = 1, kIdle = 2, kInUseUnreadable = 3 };

class IVeloxInputDevice {
public:
    virtual DeviceType GetType() const = 0;
    virtual DeviceStatus GetStatus() const = 0;
    virtual int GetIndex() const = 0;
    // Moves the current state to the previous one and reads a new current state.
    virtual void Update() = 0;
    virtual ~IVeloxInputDevice() = default;
};

class IVeloxKeyBase {
public:
    // Zeroes the current state.
    virtual void ClearKeys() = 0;
    virtual void ClearKey(int code) = 0;
    // Codes outside the device's range answer false.
    virtual bool IsDown(int code) const = 0;
    virtual bool IsPressed(int code) const = 0;
    virtual bool IsReleased(int code) const = 0;
    virtual int GetKeyCount() const = 0;

protected:
    ~IVeloxKeyBase() = default;
};

} // namespace InputSystem
} // namespace Velox
