#include "updater/src/core/patch_process.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

// The toolkit tells a wxProcess of its program's end on the GUI thread. The
// child outlives its owner when the owner goes first, so it deletes itself
// at the end and tells the owner only while there is one.
class ToolkitPatchProcess::Child : public wxProcess {
public:
    explicit Child(ToolkitPatchProcess* owner) : m_owner(owner) {}

    void Forget() { m_owner = nullptr; }

    void OnTerminate(int pid, int status) override {
        wxLogStatus("patch process %d ended: status %d", pid, status);
        if (m_owner != nullptr) {
            m_owner->OnChildEnded(status);
        }
        delete this;
    }

private:
    ToolkitPatchProcess* m_owner;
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
    const std::string path(program.fn_str());
    // The download left it 0600; the folder is ours alone, so 0700 lets only
    // us run it.
    if (::chmod(path.c_str(), 0700) != 0) {
        wxLogStatus("patch \"%s\" not runnable: %s", program, std::strerror(errno));
        return false;
    }
    auto* child = new Child(this);
    // An argument vector: no shell sees the path. A group of its own keeps
    // what is meant for the updater's group (a terminal's interrupt, a
    // kill of the updater with its group) away from the patch.
    const char* argv[] = {path.c_str(), nullptr};
    const long pid = wxExecute(argv, wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, child);
    if (pid <= 0) {
        // The toolkit never took the child on.
        delete child;
        wxLogStatus("patch \"%s\" not started", program);
        return false;
    }
    wxLogStatus("patch \"%s\" started: process %ld", program, pid);
    m_child = child;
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
