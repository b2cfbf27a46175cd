// The attached game pads, by index. Index i is the i-th pad found; an index
// with no pad behind it gets a null pad. Pads plugged in later are found by
// Refresh, which puts each new one into the first index whose pad is a null
// pad or unplugged (else at the end), so a player who replugs a pad gets it
// back under the index the settings use.
#pragma once

#include "input/game_pad_device.h"

#include <memory>
#include <vector>

namespace Velox {
namespace InputSystem {

class VxSdlGamePadManager {
public:
    VxSdlGamePadManager() = default;
    ~VxSdlGamePadManager();
    VxSdlGamePadManager(const VxSdlGamePadManager&) = delete;
    VxSdlGamePadManager& operator=(const VxSdlGamePadManager&) = delete;

    // Drops every pad and lists the attached ones anew; starts SDL's joystick
    // subsystem on first use. False when SDL can't be started (the manager
    // then hands out null pads only).
    bool Enumerate();

    // The number of real pads in the list.
    int GetCount() const;

    // The pad at `index`, null pads filling the list up to it; nothing for a
    // negative index.
    std::shared_ptr<VxGamePadDevice> GetPad(int index);

    // Brings every joystick's state up to date and takes in pads plugged in
    // since the last call. True when a pad index now holds another pad.
    bool Refresh();

private:
    void Release();
    // Opens SDL's device `deviceIndex` into the list; false when it can't be opened.
    bool Take(int deviceIndex);

    bool sdlStarted_ = false;
    std::vector<std::shared_ptr<VxGamePadDevice>> pads_;
};

} // namespace InputSystem
} // namespace Velox
