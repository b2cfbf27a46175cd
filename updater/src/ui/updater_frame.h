// The updater's window: shows what the update run tells it, forwards the
// workers' notifications to the run, starts the run on the first idle event
// and asks before a cancel. The run lives on its own thread and reaches the
// window only through a proxy that queues each call to the GUI thread and
// drops them once the window is gone.
#pragma once

#include "common/worker/owner_link.h"
#include "updater/src/core/update_run.h"
#include "updater/src/ui/frame_updater.h"

#include <memory>
#include <thread>
#include <wx/timer.h>

class UpdaterFrame : public frameUpdater {
public:
    // `executableName`: the game executable to update; `downloadFolder`: the
    // run's private folder.
    UpdaterFrame(wxWindow* parent, const wxString& executableName, const wxString& downloadFolder);
    ~UpdaterFrame() override;

    RunState GetRunState() const { return m_run->State(); }

protected:
    void OnIdle(wxIdleEvent& event) override;
    void OnButton(wxCommandEvent& event) override;

private:
    class ViewProxy;

    void OnVersionCheckEvent(wxThreadEvent& event);
    void OnDownloadProgressEvent(wxThreadEvent& event);
    void OnDownloadEndEvent(wxThreadEvent& event);

    // The view calls, on the GUI thread.
    void AppendLog(const wxString& text);
    void SetStatusText(const wxString& text);
    void StartPulsing();
    void ShowEnded();
    friend class ViewProxy;

    std::shared_ptr<sr::OwnerLink> m_link;
    std::shared_ptr<ViewProxy> m_view;
    std::shared_ptr<UpdateRun> m_run;
    wxTimer m_pulseTimer; // keeps an indeterminate gauge moving
    bool m_started = false;
};
