// The patch program as a process beside the updater: started and left to run
// (a patch may take as long as it likes, and the window must stay responsive
// meanwhile), its end reported on the GUI thread, and stopped together with
// everything it started when the player gives the update up.
#pragma once

#include <chrono>
#include <functional>
#include <wx/string.h>
#include <wx/timer.h>

class PatchProcess {
public:
    // Called once, on the GUI thread, when the program has ended; `status`
    // is its exit status (how it ended is not judged: the caller compares
    // the game executable before and after).
    using Ended = std::function<void(int status)>;

    virtual ~PatchProcess() = default;

    // Starts `program` with no arguments in the working directory as it is,
    // and returns at once. False (logged) when it could not be started;
    // `ended` is never called then. One program at a time.
    virtual bool Start(const wxString& program, Ended ended) = 0;
    // Asks the running program and everything it started to end; its end
    // still comes through `ended`. Nothing when none runs.
    virtual void Stop() = 0;
};

// The toolkit's asynchronous process: the program leads a process group of
// its own, so that a stop reaches what it started too. A stop asks with
// SIGTERM and, when the group is still there after `killAfter`, ends it with
// SIGKILL. A program that still runs when this object goes is killed and
// not waited for.
class ToolkitPatchProcess : public PatchProcess {
public:
    explicit ToolkitPatchProcess(std::chrono::milliseconds killAfter = std::chrono::seconds(3));
    ~ToolkitPatchProcess() override;
    ToolkitPatchProcess(const ToolkitPatchProcess&) = delete;
    ToolkitPatchProcess& operator=(const ToolkitPatchProcess&) = delete;

    bool Start(const wxString& program, Ended ended) override;
    void Stop() override;

private:
    class Child;

    void OnChildEnded(int status);

    std::chrono::milliseconds m_killAfter;
    Child* m_child = nullptr; // deletes itself at the program's end
    long m_pid = 0;
    bool m_stopping = false;
    Ended m_ended;
    wxTimer m_killTimer;
};
