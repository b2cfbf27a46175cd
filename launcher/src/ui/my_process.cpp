#include "launcher/src/ui/my_process.h"

#include "launcher/src/ui/main_frame.h"

#include <wx/evtloop.h>

MyProcess::MyProcess(MainFrame* frame, long pid, const wxString& command)
    : m_frame(frame), m_pid(pid), m_command(command), m_watch(platform::OpenChildWatch(pid)) {
    if (m_watch.IsOpen()) {
        m_source.reset(wxEventLoopBase::AddSourceForFD(
            m_watch.Get(), this, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION));
    }
    if (!m_source) {
        m_poll.Start(500, wxTIMER_CONTINUOUS);
    }
}

MyProcess::~MyProcess() {
    m_poll.Stop();
    m_source.reset(); // before the descriptor it watches is closed
}

void MyProcess::OnReadWaiting() {
    platform::ChildExit exit;
    if (m_ended || !platform::ReapChild(m_pid, exit)) {
        return;
    }
    m_ended = true;
    m_poll.Stop();
    // The descriptor of an ended child stays readable: stop listening, or
    // the loop would call again and again (GLib lets a source go from
    // inside its own call).
    m_source.reset();
    // The window deletes this watch in its handler: not from inside the
    // event loop's call into it.
    MainFrame* frame = m_frame;
    frame->CallAfter([frame, exit] { frame->OnProcessTerminated(exit); });
}
