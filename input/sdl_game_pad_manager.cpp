/*
 * Keeps the list of game pads, real SDL pads and null pads, that GetPad hands out by index.
 * Enumerate starts SDL's joysticks through the loader if needed and rebuilds the list. Refresh
 * takes in devices whose instance ID no attached pad holds, and Take puts each one in the first
 * null or unplugged slot. sdl_ stays null until Start succeeds, and Refresh does nothing before
 * then.
 */
#include "input/sdl_game_pad_manager.h"

#include "input/null_game_pad.h"
#include "input/sdl_game_pad.h"

#include <algorithm>

namespace Velox {
namespace InputSystem {
namespace {

// The static_cast holds because the only non-null pads this manager creates are
// VxSdlGamePadDevice.
VxSdlGamePadDevice* AsSdl(const std::shared_ptr<VxGamePadDevice>& pad) {
    return pad->IsNull() ? nullptr : static_cast<VxSdlGamePadDevice*>(pad.get());
}

} // namespace

VxSdlGamePadManager::~VxSdlGamePadManager() {
    // The pads go first, so their destructors close their joysticks before the joystick subsystem
    // is shut down.
    Release();
    if (sdl_ != nullptr) {
        sdl_->QuitSubSystem(SDL_INIT_JOYSTICK);
    }
}

void VxSdlGamePadManager::Release() {
    pads_.clear();
}

bool VxSdlGamePadManager::Enumerate() {
    Release();
    if (sdl_ == nullptr) {
        // Start runs only while SDL is not started; after a failure, each call tries it again.
        Start();
    }
    if (sdl_ == nullptr) {
        return false;
    }
    // Updates SDL's device list so that NumJoysticks counts pads plugged in since the last update.
    sdl_->JoystickUpdate();
    const int devices = sdl_->NumJoysticks();
    for (int device = 0; device < devices; ++device) {
        Take(device);
    }
    return true;
}

void VxSdlGamePadManager::Start() {
    const SdlLoad& loaded = load_();
    if (!loaded.ok) {
        error_ = loaded.error;
        return;
    }
    const SdlLibrary* sdl = &loaded.table;
    // Joysticks only: no window or event loop of SDL's own. Their states
    // are read by polling (SDL_JoystickUpdate), so no events pile up.
    sdl->SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (sdl->InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        error_ = std::string("SDL's joysticks can't be started: ") + sdl->GetError();
        return;
    }
    // With events ignored, joystick state is read only by polling in Refresh and Update.
    sdl->JoystickEventState(SDL_IGNORE);
    sdl_ = sdl;
    error_.clear();
}

bool VxSdlGamePadManager::Take(int deviceIndex) {
    SDL_Joystick* joystick = sdl_->JoystickOpen(deviceIndex);
    if (joystick == nullptr) {
        return false;
    }
    // With pads [A unplugged, B] a new joystick takes index 0 and replaces A; with no such slot,
    // the index equals the list size and the pad is appended.
    const auto reusable = std::find_if(pads_.begin(), pads_.end(), [](const auto& pad) {
        const VxSdlGamePadDevice* sdl = AsSdl(pad);
        return sdl == nullptr || !sdl->IsAttached();
    });
    const int index = static_cast<int>(reusable - pads_.begin());
    auto pad = std::make_shared<VxSdlGamePadDevice>(*sdl_, index, joystick);
    if (reusable == pads_.end()) {
        pads_.push_back(std::move(pad));
    } else {
        *reusable = std::move(pad);
    }
    return true;
}

int VxSdlGamePadManager::GetCount() const {
    return static_cast<int>(
        std::count_if(pads_.begin(), pads_.end(), [](const auto& pad) { return !pad->IsNull(); }));
}

std::shared_ptr<VxGamePadDevice> VxSdlGamePadManager::GetPad(int index) {
    if (index < 0) {
        return nullptr;
    }
    // GetPad(2) on an empty list appends null pads for indexes 0, 1 and 2 and returns the last.
    while (static_cast<int>(pads_.size()) <= index) {
        pads_.push_back(std::make_shared<VxNullGamePadDevice>(static_cast<int>(pads_.size())));
    }
    return pads_[static_cast<std::size_t>(index)];
}

bool VxSdlGamePadManager::Refresh() {
    if (sdl_ == nullptr) {
        return false;
    }
    sdl_->JoystickUpdate();
    bool changed = false;
    const int devices = sdl_->NumJoysticks();
    for (int device = 0; device < devices; ++device) {
        const SDL_JoystickID id = sdl_->JoystickGetDeviceInstanceID(device);
        // A device counts as known only when an attached pad has its instance ID, so a replugged
        // pad, which gets a new ID, is taken again.
        const bool known = std::any_of(pads_.begin(), pads_.end(), [id](const auto& pad) {
            const VxSdlGamePadDevice* sdl = AsSdl(pad);
            return sdl != nullptr && sdl->GetInstanceId() == id && sdl->IsAttached();
        });
        if (!known && Take(device)) {
            changed = true;
        }
    }
    return changed;
}

} // namespace InputSystem
} // namespace Velox
