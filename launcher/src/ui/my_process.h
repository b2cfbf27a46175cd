// The watch on the running game: it learns when the game process has ended
// and tells the main window, with how it ended. The process is started by
// platform::SpawnProgram; the watch waits on its process descriptor in the
// event loop (no polling), or, on a system without one, looks every half
// second. The window owns it while it waits for the game; a window that
// closes first deletes it, which leaves the game running with nobody
// watching. Nothing here ever stops the game.
#pragma once

#include "platform/program_spawn.h"
#include "platform/posix/scoped_fd.h"

#include <memory>
#include <wx/evtloopsrc.h>
#include <wx/string.h>
#include <wx/timer.h>

class MainFrame;

class MyProcess : public wxEventLoopSourceHandler {
public:
    MyProcess(MainFrame* frame, long pid, const wxString& command);
    ~MyProcess() override;
    MyProcess(const MyProcess&) = delete;
    MyProcess& operator=(const MyProcess&) = delete;

    long Pid() const { return m_pid; }
    const wxString& Command() const { return m_command; }

    // wxEventLoopSourceHandler: the process descriptor became readable.
    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { OnReadWaiting(); }

private:
    class PollTimer : public wxTimer {
    public:
        explicit PollTimer(MyProcess& owner) : m_owner(owner) {}
        void Notify() override { m_owner.OnReadWaiting(); }

    private:
        MyProcess& m_owner;
    };

    MainFrame* m_frame;
    long m_pid;
    wxString m_command;
    platform::ScopedFd m_watch;
    std::unique_ptr<wxEventLoopSource> m_source;
    PollTimer m_poll{*this};
    bool m_ended = false;
};
