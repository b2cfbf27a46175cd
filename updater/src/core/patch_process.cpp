#include "updater/src/core/patch_process.h"

#include "platform/path.h"
#include "platform/process_watch.h"

#include <cstring>
#include <utility>
#include <wx/log.h>

// The watch on the running patch. It outlives its owner when the owner goes
// first, so it deletes itself at the end and tells the owner only while
// there is one.
class ToolkitPatchProcess::Child {
public:
    Child(ToolkitPatchProcess* owner, long pid)
        : m_owner(owner), m_watch(pid, [this](const platform::ChildExit& exit) { OnEnded(exit); }) {
    }

    long GetPid() const { return m_watch.Pid(); }
    void Forget() { m_owner = nullptr; }

private:
    void OnEnded(const platform::ChildExit& exit) {
        // The status as the toolkit's process end gave it: the exit status,
        // or the signal's number negated.
        const int status = exit.signalled ? -exit.code : exit.code;
        wxLogStatus("patch process %d ended: status %d", static_cast<int>(GetPid()), status);
        if (m_owner != nullptr) {
            m_owner->OnChildEnded(status);
        }
        delete this;
    }

    ToolkitPatchProcess* m_owner;
    platform::ChildWatch m_watch;
};

ToolkitPatchProcess::~ToolkitPatchProcess() {
    if (m_child != nullptr) {
        wxLogStatus("patch process %ld still runs: left to finish", m_child->GetPid());
        m_child->Forget();
    }
}

bool ToolkitPatchProcess::Start(const wxString& program, Ended ended) {
    if (m_child != nullptr) {
        wxLogStatus("patch \"%s\" not started: another one runs", program);
        return false;
    }
    const platform::Path path = platform::PathFromWx(program);
    // The download left it 0600; the folder is ours alone, so 0700 lets only
    // us run it.
    int error = 0;
    if (!platform::MakeRunnableByOwnerOnly(path, error)) {
        wxLogStatus("patch \"%s\" not runnable: %s", program, std::strerror(error));
        return false;
    }
    // An argument vector: no shell sees the path. A group of its own keeps
    // what is meant for the updater's group (a terminal's interrupt, a
    // kill of the updater with its group) away from the patch.
    platform::SpawnOptions options;
    options.ownProcessGroup = true;
    const long pid = platform::SpawnProgram(path, {}, error, options);
    if (pid <= 0) {
        wxLogStatus("patch \"%s\" not started", program);
        return false;
    }
    wxLogStatus("patch \"%s\" started: process %ld", program, pid);
    m_child = new Child(this, pid);
    m_ended = std::move(ended);
    return true;
}

void ToolkitPatchProcess::OnChildEnded(int status) {
    m_child = nullptr;
    Ended ended = std::move(m_ended);
    m_ended = nullptr;
    if (ended) {
        ended(status);
    }
}
