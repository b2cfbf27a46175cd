// What a flow needs of the window it waits in front of: an application-modal
// progress dialog that calls `done` between pulses (see WaitBehindProgress).
// Plain data and an interface, so that logic without windows can describe the
// waits it needs and tests can stand in for the window.
#pragma once

#include "common/worker/wait_options.h"

#include <functional>

namespace sr {

class WaitView {
public:
    virtual ~WaitView() = default;
    // Waits until `done` returns true or the player stops the wait (see
    // WaitOptions); `done` is called on the GUI thread between pulses.
    virtual WaitEnd RunWait(const WaitOptions& wait, const std::function<bool()>& done) = 0;
};

} // namespace sr
