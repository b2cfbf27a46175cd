// The watch on the running game: it learns when the game process has ended
// and tells the main window, with how it ended. The process is started by
// platform::SpawnProgram; platform::ChildWatch waits for its end. The window
// owns it while it waits for the game; a window that closes first deletes it,
// which leaves the game running with nobody watching. Nothing here ever stops
// the game.
#pragma once

#include "platform/process_watch.h"

#include <wx/string.h>

class MainFrame;

class MyProcess {
public:
    MyProcess(MainFrame* frame, long pid, const wxString& command);

    long Pid() const { return m_watch.Pid(); }
    const wxString& Command() const { return m_command; }

private:
    wxString m_command;
    platform::ChildWatch m_watch;
};
