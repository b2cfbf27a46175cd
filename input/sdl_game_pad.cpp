/*
 * Reads one SDL joystick into two alternating snapshots of axes, hats and buttons, plus a byte
 * array for bind codes from 128 up. Each Update flips to the other snapshot, resets it, reads the
 * joystick, then lets every accepted bind set the down bit of its code. The current snapshot feeds
 * the axis and down queries, and comparing it with the previous one gives pressed and released.
 * The counts are fixed at construction and bound every read and bind.
 */
#include "input/sdl_game_pad.h"

#include <algorithm>

namespace Velox {
namespace InputSystem {
namespace {

constexpr std::uint8_t kDown = 0x80;

// Angles are hundredths of a degree clockwise from up, so SDL_HAT_RIGHTUP gives 4500 (45 degrees);
// centred or any other bit combination gives kPovCentred.
std::uint32_t PovOfHat(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kPovCentred;
    }
}

// Keeps a count inside the arrays of State: a negative count becomes 0, and one above `highest`
// becomes `highest`.
int Clamp(int value, int highest) {
    return std::clamp(value, 0, highest);
}

} // namespace

// A joystick that reports 10 axes keeps 6, and one whose axis count comes back negative keeps
// none.
VxSdlGamePadDevice::VxSdlGamePadDevice(const SdlLibrary& sdl, int index, SDL_Joystick* joystick)
    : sdl_(sdl), index_(index), joystick_(joystick), instanceId_(sdl.JoystickInstanceID(joystick)),
      axisCount_(Clamp(sdl.JoystickNumAxes(joystick), 6)),
      buttonCount_(Clamp(sdl.JoystickNumButtons(joystick), kMaxButtons)),
      hatCount_(Clamp(sdl.JoystickNumHats(joystick), 4)) {
    readable_ = IsAttached();
}

VxSdlGamePadDevice::~VxSdlGamePadDevice() {
    sdl_.JoystickClose(joystick_);
}

bool VxSdlGamePadDevice::IsAttached() const {
    return sdl_.JoystickGetAttached(joystick_) == SDL_TRUE;
}

DeviceStatus VxSdlGamePadDevice::GetStatus() const {
    if (status_ == DeviceStatus::kIdle) {
        return status_;
    }
    return readable_ && IsAttached() ? DeviceStatus::kInUse : DeviceStatus::kInUseUnreadable;
}

void VxSdlGamePadDevice::Update() {
    current_ = 1 - current_;
    State& state = states_[current_];
    std::vector<std::uint8_t>& bindState = bindStates_[current_];
    // The reset comes before the attached check, so an unplugged pad reads as centred and released
    // rather than keeping its last values.
    state = State{};
    std::fill(bindState.begin(), bindState.end(), 0);
    readable_ = IsAttached();
    if (!readable_) {
        return;
    }
    for (int i = 0; i < axisCount_; ++i) {
        state.axes[i] = sdl_.JoystickGetAxis(joystick_, i);
    }
    for (int i = 0; i < hatCount_; ++i) {
        state.povs[i] = PovOfHat(sdl_.JoystickGetHat(joystick_, i));
    }
    for (int i = 0; i < buttonCount_; ++i) {
        state.buttons[i] = sdl_.JoystickGetButton(joystick_, i) ? kDown : 0;
    }
    // A bind whose test passes sets the down bit of its code: a code below 128 goes to the
    // buttons, any other to the bind bytes, e.g. code 130 to bindState[2].
    for (const auto& bind : binds_) {
        if (!bind->Test(*this)) {
            continue;
        }
        const int code = bind->GetCode();
        if (code < 128) {
            state.buttons[code] |= kDown;
        } else {
            bindState[code - 128] |= kDown;
        }
    }
}

const std::uint8_t* VxSdlGamePadDevice::Byte(int which, int code) const {
    if (code >= 0 && code < buttonCount_) {
        return &states_[which].buttons[code];
    }
    // Bind codes start at 128 and index the bind bytes from 0.
    if (code >= 128 && code - 128 < GetBindStateCount()) {
        return &bindStates_[which][code - 128];
    }
    return nullptr;
}

bool VxSdlGamePadDevice::IsDownIn(int which, int code) const {
    const std::uint8_t* byte = Byte(which, code);
    return byte != nullptr && (*byte & kDown) != 0;
}

bool VxSdlGamePadDevice::IsDown(int code) const {
    return IsDownIn(current_, code);
}

bool VxSdlGamePadDevice::IsPressed(int code) const {
    return IsDownIn(current_, code) && !IsDownIn(1 - current_, code);
}

bool VxSdlGamePadDevice::IsReleased(int code) const {
    return !IsDownIn(current_, code) && IsDownIn(1 - current_, code);
}

// Both snapshots are cleared, so no button reads as pressed or released until the next Update; the
// bind bytes are left as they are.
void VxSdlGamePadDevice::ClearKeys() {
    states_[0].buttons.fill(0);
    states_[1].buttons.fill(0);
}

void VxSdlGamePadDevice::ClearKey(int code) {
    if (code >= 0 && code < buttonCount_) {
        states_[current_].buttons[code] = 0;
    }
}

// Both buffers grow together and the new bytes start at 0, so a bind code gets a byte in each
// snapshot.
void VxSdlGamePadDevice::GrowBindStates(int count) {
    if (count > 0) {
        for (auto& states : bindStates_) {
            states.resize(states.size() + static_cast<std::size_t>(count), 0);
        }
    }
}

void VxSdlGamePadDevice::AddBind(std::shared_ptr<IVeloxGamePadKeyBind> bind) {
    const int code = bind ? bind->GetCode() : -1;
    // Only a bind whose code has a byte is kept: a button code below the pad's button count, or a
    // code from 128 within the bind bytes. A null bind gets -1 and is refused.
    const bool hasByte = (code >= 0 && code < 128 && code < buttonCount_) ||
                         (code >= 128 && code - 128 < GetBindStateCount());
    if (hasByte) {
        binds_.push_back(std::move(bind));
    }
}

void VxSdlGamePadDevice::RemoveBind(const std::shared_ptr<IVeloxGamePadKeyBind>& bind) {
    // Removal goes by pointer identity and drops only the first match.
    const auto found = std::find(binds_.begin(), binds_.end(), bind);
    if (found != binds_.end()) {
        binds_.erase(found);
    }
}

} // namespace InputSystem
} // namespace Velox
