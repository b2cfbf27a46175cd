// The attached game pads, by index. Index i is the i-th pad found; an index
// with no pad behind it gets a null pad. Pads plugged in later are found by
// Refresh, which puts each new one into the first index whose pad is a null
// pad or unplugged (else at the end), so a player who replugs a pad gets it
// back under the index the settings use.
#pragma once

#include "input/game_pad_device.h"
#include "input/sdl_library.h"

#include <memory>
#include <string>
#include <vector>

namespace Velox {
namespace InputSystem {

class VxSdlGamePadManager {
public:
    // `load` gives SDL's functions (or why there are none); it is asked by
    // each Enumerate until SDL's joysticks are started. Tests hand in one of
    // their own.
    using Loader = const SdlLoad& (*)();
    explicit VxSdlGamePadManager(Loader load = &ProgramSdl) : load_(load) {}
    ~VxSdlGamePadManager();
    VxSdlGamePadManager(const VxSdlGamePadManager&) = delete;
    VxSdlGamePadManager& operator=(const VxSdlGamePadManager&) = delete;

    // Drops every pad and lists the attached ones anew; loads SDL and starts
    // its joystick subsystem on first use. False when SDL can't be loaded or
    // started (the manager then hands out null pads only; Error says why).
    bool Enumerate();

    // Why pads can't be read; "" while they can or before the first Enumerate.
    const std::string& Error() const { return error_; }

    // The number of real pads in the list.
    int GetCount() const;

    // The pad at `index`, null pads filling the list up to it; nothing for a
    // negative index.
    std::shared_ptr<VxGamePadDevice> GetPad(int index);

    // Brings every joystick's state up to date and takes in pads plugged in
    // since the last call. True when a pad index now holds another pad.
    bool Refresh();

private:
    // Loads SDL and starts its joysticks; sdl_ stays null, with error_ set,
    // when either can't be done.
    void Start();
    void Release();
    // Opens SDL's device `deviceIndex` into the list; false when it can't be opened.
    bool Take(int deviceIndex);

    Loader load_;
    const SdlLibrary* sdl_ = nullptr; // set once SDL's joysticks are started
    std::string error_;
    std::vector<std::shared_ptr<VxGamePadDevice>> pads_;
};

} // namespace InputSystem
} // namespace Velox
