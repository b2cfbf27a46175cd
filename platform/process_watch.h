// The end of a child as an event of the GUI thread: a ChildWatch learns when
// a child started by SpawnProgram has ended, collects it, and calls back on
// the GUI thread from the event loop, never from inside a call of its own, so
// the callback may delete the watch. The event loop waits for the end without
// polling where the system lets it (a process descriptor); elsewhere the watch
// looks every half second. A watch that goes first leaves the child running,
// uncollected and unreported. Nothing here ever stops the child.
#pragma once

#include "platform/program_spawn.h"

#include <functional>
#include <memory>

namespace platform {

class ChildWatch {
public:
    using Ended = std::function<void(const ChildExit& exit)>;

    // Watches child `pid`; `ended` is called once, on the GUI thread, when it
    // has ended. Needs a running application object.
    ChildWatch(long pid, Ended ended);
    ~ChildWatch();
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    long Pid() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
