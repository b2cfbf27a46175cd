// An SDL virtual joystick that a test moves by hand: 6 axes, 16 buttons and a
// hat, attached while the object lives. SDL's joysticks must be started (the
// input system does that in Create).
#pragma once

#include <SDL.h>

namespace sr_test {

class VirtualPad {
public:
    VirtualPad() {
        deviceIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 16, 1);
        joystick_ = deviceIndex_ >= 0 ? SDL_JoystickOpen(deviceIndex_) : nullptr;
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Attached() const { return joystick_ != nullptr; }
    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down); }
    void Axis(int axis, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value));
    }
    void Hat(Uint8 value) { SDL_JoystickSetVirtualHat(joystick_, 0, value); }
    void Unplug() {
        if (joystick_ != nullptr) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
            SDL_JoystickClose(joystick_);
            joystick_ = nullptr;
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                    SDL_JoystickDetachVirtual(i);
                    break;
                }
            }
        }
    }

private:
    int deviceIndex_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

} // namespace sr_test
