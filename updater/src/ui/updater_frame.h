// The updater's window: the view of the update run, which it owns and starts
// on its first idle event. It shows what the run tells it and hands the
// button and the window manager's close to the run: before the run has
// ended, both are the player's cancel (the run asks, holds, and tells the
// window when it may go); after it, the window closes at once.
#pragma once

#include "updater/src/core/update_run.h"
#include "updater/src/ui/frame_updater.h"

#include <functional>
#include <memory>
#include <utility>
#include <wx/timer.h>

class UpdaterFrame : public frameUpdater, private UpdaterView {
public:
    // `executableName`: the game executable to update; `downloadFolder`: the
    // run's private folder; `services`: the jobs and the patch process.
    UpdaterFrame(wxWindow* parent, const wxString& executableName, const wxString& downloadFolder,
                 UpdaterServices services = RealUpdaterServices());
    ~UpdaterFrame() override;

    RunState GetRunState() const { return m_run->State(); }
    const UpdateRun& Run() const { return *m_run; }

    // Called with the run's result (UpdateRun::ResultCode) as the window
    // goes, after the run's jobs have been joined.
    void OnGone(std::function<void(int resultCode)> gone) { m_gone = std::move(gone); }

protected:
    void OnIdle(wxIdleEvent& event) override;
    void OnButton(wxCommandEvent& event) override;

private:
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // Moves the shown window, of `size`, to the middle of the screen.
    void CentreOnTheScreen(wxSize size);

    // UpdaterView
    void Log(const wxString& text) override;
    void SetStatus(const wxString& text) override;
    void PulseGauge() override;
    void SetGauge(int range, int value) override;
    void EnableButton() override;
    void DisableButton() override;
    void ShowEnded() override;
    bool AskCancel(bool patchRunning) override;
    void CloseWindow() override;

    wxTimer m_pulseTimer; // keeps an indeterminate gauge moving
    bool m_started = false;
    bool m_centrePending = false; // shown, not centred yet
    std::function<void(int)> m_gone;
    std::unique_ptr<UpdateRun> m_run; // after the timer: it goes first
};
