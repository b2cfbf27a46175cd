// The updater of an installation the player can't write, run with an
// administrator's rights (platform/elevation.h), and waited for: the
// elevating program ends when the updater does, with its exit status, or
// with one of its own when it could not run it (platform::kElevationRefused:
// the player dismissed the prompt or was refused; kElevationNoAuthority: no
// authentication agent, or authentication failed). The launcher waits so
// that it can say why an update didn't start, and give the player their own
// launcher back afterwards (the updater runs as another user and can't start
// it for them).
//
// The updater rewrites the game: once started it is never stopped, and a
// cancel of this job only waits longer (its owner's Stop joins it when the
// updater has ended).
#pragma once

#include "common/worker/event_ids.h"
#include "common/worker/job.h"

#include <memory>
#include <string>
#include <vector>
#include <wx/string.h>

enum class ElevatedUpdateState : int {
    kNotStarted = 0,
    // The elevating program has ended: its exit status, or the signal that
    // ended it.
    kEnded = 1,
    // The elevating program could not be started: the errno (ENOENT when the
    // system has none) and its name.
    kNotRun = 2,
    kCancelled = 5,
};

struct ElevatedUpdateJob {
    using State = ElevatedUpdateState;
    static constexpr State kSent[] = {State::kEnded, State::kNotRun};
    static constexpr State kEnds[] = {State::kEnded, State::kNotRun};
    static constexpr int EventId(State) { return sr::events::kElevatedUpdate; }

    struct Result {
        long exitCode = 0;      // kEnded: the exit status, or the signal's number
        bool signalled = false; // kEnded: a signal ended the elevating program
        wxString description;   // kEnded: how it ended, for the log
        int systemError = 0;    // kNotRun: the errno
        wxString program;       // kNotRun: the program looked for
    };
};

using ElevatedUpdateNotice = sr::JobNotice<ElevatedUpdateJob>;

class ElevatedUpdateThread : public sr::Job<ElevatedUpdateJob> {
public:
    // `command`: the program to run elevated (an absolute path) and its
    // arguments.
    ElevatedUpdateThread(std::shared_ptr<sr::OwnerLink> owner, std::vector<std::string> command);

protected:
    ExitCode Entry() override;

private:
    std::vector<std::string> m_command;
};
