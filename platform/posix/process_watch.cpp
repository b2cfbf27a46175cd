#include "platform/process_watch.h"

#include "platform/posix/child_descriptor.h"
#include "platform/posix/scoped_fd.h"

#include <utility>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/timer.h>

namespace platform {

// Waits on the child's process descriptor in the event loop, or, on a system
// without one, looks every half second.
class ChildWatch::Impl : public wxEventLoopSourceHandler {
public:
    Impl(long pid, Ended ended)
        : m_pid(pid), m_ended(std::make_shared<Ended>(std::move(ended))),
          m_watch(OpenChildWatch(pid)) {
        if (m_watch.IsOpen()) {
            m_source.reset(wxEventLoopBase::AddSourceForFD(
                m_watch.Get(), this, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION));
        }
        if (!m_source) {
            m_poll.Start(500, wxTIMER_CONTINUOUS);
        }
    }

    ~Impl() override {
        m_poll.Stop();
        m_source.reset(); // before the descriptor it watches is closed
    }

    long Pid() const { return m_pid; }

    // wxEventLoopSourceHandler: the process descriptor became readable.
    void OnReadWaiting() override {
        ChildExit exit;
        if (m_done || !ReapChild(m_pid, exit)) {
            return;
        }
        m_done = true;
        m_poll.Stop();
        // The descriptor of an ended child stays readable: stop listening, or
        // the loop would call again and again (GLib lets a source go from
        // inside its own call).
        m_source.reset();
        // The owner may delete the watch in its callback: not from inside the
        // event loop's call into it. A watch deleted before then calls nobody.
        std::weak_ptr<Ended> ended = m_ended;
        wxTheApp->CallAfter([ended, exit] {
            if (const std::shared_ptr<Ended> call = ended.lock()) {
                (*call)(exit);
            }
        });
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { OnReadWaiting(); }

private:
    class PollTimer : public wxTimer {
    public:
        explicit PollTimer(Impl& owner) : m_owner(owner) {}
        void Notify() override { m_owner.OnReadWaiting(); }

    private:
        Impl& m_owner;
    };

    long m_pid;
    std::shared_ptr<Ended> m_ended;
    ScopedFd m_watch;
    std::unique_ptr<wxEventLoopSource> m_source;
    PollTimer m_poll{*this};
    bool m_done = false;
};

ChildWatch::ChildWatch(long pid, Ended ended)
    : m_impl(std::make_unique<Impl>(pid, std::move(ended))) {}

ChildWatch::~ChildWatch() = default;

long ChildWatch::Pid() const {
    return m_impl->Pid();
}

} // namespace platform
