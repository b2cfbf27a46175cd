// The patch program as a process beside the updater: started and left to run
// (a patch may take as long as it likes, and the window must stay responsive
// meanwhile), its end reported on the GUI thread. The updater never signals
// a patch: one stopped between two of its writes would leave the game
// half-written, so a cancel waits for the patch's end instead.
#pragma once

#include <functional>
#include <wx/string.h>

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
};

// The patch as a child process of its own group, its end watched on the GUI
// thread (platform::ChildWatch). A program that still runs when this
// object goes is left to finish its work undisturbed; only its end is no
// longer reported.
class ToolkitPatchProcess : public PatchProcess {
public:
    ToolkitPatchProcess() = default;
    ~ToolkitPatchProcess() override;
    ToolkitPatchProcess(const ToolkitPatchProcess&) = delete;
    ToolkitPatchProcess& operator=(const ToolkitPatchProcess&) = delete;

    bool Start(const wxString& program, Ended ended) override;

private:
    class Child;

    void OnChildEnded(int status);

    Child* m_child = nullptr; // deletes itself at the program's end
    Ended m_ended;
};
