/*
 * Spawns the command through the platform's elevating program on the job's thread, waits for it to
 * end, and sends one final notice: kNotRun when spawning failed, otherwise kEnded with how the
 * child ended.
 */
#include "launcher/src/core/startup/elevated_update_job.h"

#include "platform/elevation.h"
#include "platform/program_spawn.h"

#include <cstring>
#include <utility>
#include <wx/log.h>

ElevatedUpdateThread::ElevatedUpdateThread(std::shared_ptr<sr::OwnerLink> owner,
                                           std::vector<std::string> command)
    : Job(std::move(owner), 0), m_command(std::move(command)) {}

wxThread::ExitCode ElevatedUpdateThread::Entry() {
    // The command must not be empty: front() is the program, and everything after it becomes its
    // arguments.
    const platform::Path program(m_command.front());
    const std::vector<std::string> args(m_command.begin() + 1, m_command.end());
    platform::Path elevator;
    int error = 0;
    // A pid of 0 means the elevator could not be spawned, and `error` then holds the errno that
    // the notice carries.
    const long pid = platform::StartElevated(program, args, elevator, error);
    if (pid == 0) {
        const std::string name = platform::ElevatorName();
        wxLogStatus("ElevatedUpdateThread: %s could not be started: %s", name,
                    std::strerror(error));
        ElevatedUpdateJob::Result notRun;
        notRun.systemError = error;
        notRun.program = wxString::FromUTF8(name);
        Send<ElevatedUpdateState::kNotRun>(notRun);
        return 0;
    }
    wxLogStatus("ElevatedUpdateThread: %s started: pid %ld", elevator.native(), pid);
    // No cancel ends this wait: what runs elevated writes the game.
    platform::ChildExit exit;
    if (!platform::WaitForChild(pid, exit)) {
        exit = {false, -1}; // collected by someone else: an end nobody can read
    }
    const std::string how = platform::DescribeChildExit(exit);
    wxLogStatus("ElevatedUpdateThread: %s ended: %s", elevator.native(), how);
    ElevatedUpdateJob::Result ended;
    // This is the exit status, or the signal's number when signalled is true; it is -1 when the
    // child was collected elsewhere.
    ended.exitCode = exit.code;
    ended.signalled = exit.signalled;
    ended.description = wxString::FromUTF8(how);
    Send<ElevatedUpdateState::kEnded>(ended);
    return 0;
}
