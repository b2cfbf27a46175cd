// The watch on the running game: the toolkit tells it when the game process
// ends, and it tells the main window. The window owns it while it waits for
// the game. A window that closes first lets it go (DetachFromWindow): from
// then on it tells nobody, and it deletes itself should the game end while
// the program still runs; the program normally ends first, and takes it
// along. Nothing here ever stops the game.
#pragma once

#include <wx/process.h>
#include <wx/string.h>

class MainFrame;

class MyProcess : public wxProcess {
public:
    MyProcess(MainFrame* frame, const wxString& command);

    // The game ended: the window's OnProcessTerminated (which deletes this
    // object), or, once let go, deletes itself.
    void OnTerminate(int pid, int status) override;

    // The window is going: no call reaches it after this.
    void DetachFromWindow();

    const wxString& Command() const { return m_command; }

private:
    MainFrame* m_frame; // null once let go
    wxString m_command;
};
