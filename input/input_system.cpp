/*
 * Keeps one list of handed-out devices for the program-wide system, making the keyboard or
 * fetching a pad from the pad manager on its first request and marking devices in use or idle.
 * Create rebinds the system to a window, clearing the list and enumerating the pads again. Update
 * first swaps in pads the manager has replaced, then polls only the devices whose status is in use
 * or in use unreadable.
 */
#include "input/input_system.h"

#include "input/null_game_pad.h"
#include "input/sdl_game_pad.h"
#include "input/singleton.h"

namespace Velox {
namespace InputSystem {
namespace {

// Only the event keyboard and SDL pads carry a settable status; any other device, such as a null
// pad, keeps its own.
void SetInUse(IVeloxInputDevice& device, DeviceStatus status) {
    if (auto* keyboard = dynamic_cast<VxEventKeyboardDevice*>(&device)) {
        keyboard->SetStatus(status);
    } else if (auto* pad = dynamic_cast<VxSdlGamePadDevice*>(&device)) {
        pad->SetStatus(status);
    }
}

} // namespace

VxSdlGamePadManager& PadManager() {
    return System::singleton<VxSdlGamePadManager>::Get();
}

VxInputSystem& VxInputSystem::Instance() {
    return System::singleton<VxInputSystem>::Get();
}

VxInputSystem& VxInputSystem::Create(const void* window) {
    // The manager is made first so that it is deleted last: the system's
    // pads close their joysticks before SDL is shut down.
    PadManager();
    VxInputSystem& system = Instance();
    // A repeated Create for the same window keeps the list; a null window always resets it.
    if (system.window_ == window && window != nullptr) {
        return system;
    }
    system.ReleaseAll();
    system.window_ = window;
    system.padsAvailable_ = PadManager().Enumerate();
    return system;
}

VxInputSystem::VxInputSystem() = default;

VxInputSystem::~VxInputSystem() = default;

const std::string& VxInputSystem::PadsUnavailableReason() const {
    return PadManager().Error();
}

void VxInputSystem::ReleaseAll() {
    devices_.clear();
}

// A listed device is returned again and re-marked in use; an unlisted one is made or fetched,
// listed, then marked.
std::shared_ptr<IVeloxInputDevice> VxInputSystem::GetDevice(DeviceType type, int index) {
    std::shared_ptr<IVeloxInputDevice> device = Find(type, index);
    if (!device) {
        switch (type) {
        case DeviceType::kKeyboard:
            device = std::make_shared<VxEventKeyboardDevice>();
            break;
        case DeviceType::kGamePad:
            device = PadManager().GetPad(index);
            break;
        }
        // Nothing is listed when no device can be had, so the next request tries again.
        if (!device) {
            return nullptr;
        }
        devices_.push_back(device);
    }
    SetInUse(*device, DeviceStatus::kInUse);
    return device;
}

void VxInputSystem::ReleaseDevice(const std::shared_ptr<IVeloxInputDevice>& device) {
    if (device) {
        SetInUse(*device, DeviceStatus::kIdle);
    }
}

std::shared_ptr<IVeloxInputDevice> VxInputSystem::Find(DeviceType type, int index) const {
    // A keyboard matches only when its GetIndex is 0, whatever index was asked for.
    const int wanted = type == DeviceType::kKeyboard ? 0 : index;
    for (const auto& device : devices_) {
        if (device->GetType() == type && device->GetIndex() == wanted) {
            return device;
        }
    }
    return nullptr;
}

std::shared_ptr<VxEventKeyboardDevice> VxInputSystem::FindKeyboard() const {
    return std::dynamic_pointer_cast<VxEventKeyboardDevice>(Find(DeviceType::kKeyboard, 0));
}

std::shared_ptr<VxGamePadDevice> VxInputSystem::FindPad(int index) const {
    return std::dynamic_pointer_cast<VxGamePadDevice>(Find(DeviceType::kGamePad, index));
}

void VxInputSystem::TakeReplacedPads() {
    for (auto& device : devices_) {
        if (device->GetType() != DeviceType::kGamePad) {
            continue;
        }
        std::shared_ptr<IVeloxInputDevice> current = PadManager().GetPad(device->GetIndex());
        // Pads are compared by object identity; the manager's pad takes the old one's place, so
        // list order is kept.
        if (current != device) {
            device = std::move(current);
            SetInUse(*device, DeviceStatus::kInUse);
        }
    }
}

void VxInputSystem::Update() {
    if (padsAvailable_ && PadManager().Refresh()) {
        TakeReplacedPads();
    }
    for (const auto& device : devices_) {
        const DeviceStatus status = device->GetStatus();
        // Idle devices are not updated, so their states stay as they were when released.
        if (status == DeviceStatus::kInUse || status == DeviceStatus::kInUseUnreadable) {
            device->Update();
        }
    }
}

} // namespace InputSystem
} // namespace Velox
