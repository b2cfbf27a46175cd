#include "launcher/src/core/startup/elevated_update_job.h"

#include "platform/program_spawn.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <wx/log.h>

ElevatedUpdateThread::ElevatedUpdateThread(std::shared_ptr<sr::OwnerLink> owner,
                                           std::vector<std::string> command)
    : Job(std::move(owner), 0), m_command(std::move(command)) {}

wxThread::ExitCode ElevatedUpdateThread::Entry() {
    const std::string& name = m_command.front();
    const std::string program =
        name.find('/') == std::string::npos ? platform::FindProgramOnPath(name) : name;
    int error = ENOENT;
    const std::vector<std::string> args(m_command.begin() + 1, m_command.end());
    const long pid = program.empty() ? 0 : platform::SpawnProgram(program, args, error);
    if (pid == 0) {
        wxLogStatus("ElevatedUpdateThread: %s could not be started: %s", name,
                    std::strerror(error));
        ElevatedUpdateJob::Result notRun;
        notRun.systemError = error;
        notRun.program = wxString::FromUTF8(name);
        Send<ElevatedUpdateState::kNotRun>(notRun);
        return 0;
    }
    wxLogStatus("ElevatedUpdateThread: %s started: pid %ld", program, pid);
    // No cancel ends this wait: what pkexec runs writes the game.
    platform::ChildExit exit;
    if (!platform::WaitForChild(pid, exit)) {
        exit = {false, -1}; // collected by someone else: an end nobody can read
    }
    const std::string how = platform::DescribeChildExit(exit);
    wxLogStatus("ElevatedUpdateThread: %s ended: %s", program, how);
    ElevatedUpdateJob::Result ended;
    ended.exitCode = exit.code;
    ended.signalled = exit.signalled;
    ended.description = wxString::FromUTF8(how);
    Send<ElevatedUpdateState::kEnded>(ended);
    return 0;
}
