// The only way a worker thread reaches the window that started it.
//
// A worker can't tell by itself whether its owner still exists, and a window
// may close while a request is still under way (the user gives up waiting, the
// program shuts down). So the owner creates a link to itself, hands the link to
// the worker, and calls Detach() before it is destroyed; from then on the
// worker's notifications are dropped quietly and the worker finishes on its
// own. The worker holds the link, never the window, and queues only through it.
//
// Contract for owners: call Detach() on the GUI thread, at the latest in the
// owner's destructor. An owner that never detaches must outlive every worker
// that holds its link.
#pragma once

#include <memory>
#include <mutex>
#include <wx/event.h>
#include <wx/string.h>

namespace sr {

class OwnerLink {
public:
    static std::shared_ptr<OwnerLink> Create(wxEvtHandler* owner) {
        return std::make_shared<OwnerLink>(owner);
    }

    explicit OwnerLink(wxEvtHandler* owner) : m_owner(owner) {}
    OwnerLink(const OwnerLink&) = delete;
    OwnerLink& operator=(const OwnerLink&) = delete;

    // No notification reaches the owner after this returns. Waits only while a
    // worker is in the middle of queueing one event.
    void Detach();

    // Worker side: queues a wxEVT_THREAD event with the identifier `id`, the
    // integer `what`, the extra long `extra` and the string `text` to the
    // owner. False (and nothing queued) once the owner has detached.
    bool Notify(int id, int what, long extra = 0, const wxString& text = wxString());

private:
    std::mutex m_lock;
    wxEvtHandler* m_owner; // null once detached
};

} // namespace sr
