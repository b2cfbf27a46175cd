// The input system: hands out the keyboard and the game pads of one window
// and polls the ones in use.
//
// There is one system per program (Instance). Create binds it to a window;
// binding it to another window releases every device first and lists the
// pads anew, so each opening of a settings window sees the pads attached
// then. Devices stay in the system's list until that happens.
//
// The keyboard is fed by the window's key events (VxEventKeyboardDevice); the
// system itself knows no toolkit, the window is only an identity to it.
#pragma once

#include "input/game_pad_device.h"
#include "input/keyboard_device.h"
#include "input/sdl_game_pad_manager.h"

#include <memory>
#include <string>
#include <vector>

namespace Velox {
namespace InputSystem {

class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

class VxInputSystem : public NonCopyable {
public:
    // The program's system bound to `window`. Always returns the system: when
    // SDL's joysticks can't be started the pads are null pads, and the
    // keyboard still works.
    static VxInputSystem& Create(const void* window);
    // The program's system, bound to no window until Create.
    static VxInputSystem& Instance();

    VxInputSystem();
    virtual ~VxInputSystem();

    // kKeyboard gives the keyboard (index ignored), kGamePad pad `index`
    // (a null pad where there is none); the device is added to the list on
    // its first request and marked in use. Nothing for other types.
    virtual std::shared_ptr<IVeloxInputDevice> GetDevice(DeviceType type, int index);
    // Marks a device idle; a null pad stays as it is.
    virtual void ReleaseDevice(const std::shared_ptr<IVeloxInputDevice>& device);

    // The first listed device of this type and index; nothing when none.
    std::shared_ptr<IVeloxInputDevice> Find(DeviceType type, int index) const;
    std::shared_ptr<VxEventKeyboardDevice> FindKeyboard() const;
    std::shared_ptr<VxGamePadDevice> FindPad(int index) const;

    // Takes in pads plugged in since the last poll, then updates every
    // listed device in use, in list order.
    void Update();

    // Whether pads can be read at all (SDL loaded and its joysticks started).
    bool PadsAvailable() const { return padsAvailable_; }
    // Why they can't, for the log; "" while they can.
    const std::string& PadsUnavailableReason() const;

private:
    void ReleaseAll();
    // Puts the manager's current pad into the list where a listed pad of the
    // same index was replaced by a plugged-in one.
    void TakeReplacedPads();

    const void* window_ = nullptr;
    bool padsAvailable_ = false;
    std::vector<std::shared_ptr<IVeloxInputDevice>> devices_;
};

// The program's pad manager.
VxSdlGamePadManager& PadManager();

} // namespace InputSystem
} // namespace Velox
