// The updater's application object: one updater per user, the libraries the
// workers need, the run's private download folder and the window; at the end
// it decides whether the launcher starts again.
#pragma once

#include "common/worker/network_scope.h"
#include "updater/src/core/download_folder.h"
#include "updater/src/core/patch_cache.h"
#include "updater/src/ui/updater_frame.h"

#include <memory>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>
#include <wx/weakref.h>

class MyApp : public wxApp {
public:
    MyApp();

    // False when another updater of this user runs (OnExit is not called then).
    bool OnInit() override;
    // Cleans up, then starts the launcher again after a complete or an
    // interrupted update; returns the exit status (UpdaterExitStatus: 0
    // with a restart path, else 0, 1 or 2 by the outcome).
    int OnExit() override;

    UpdaterFrame* GetMainFrame() const { return m_mainFrame.get(); }

    // The status OnExit decided, which the toolkit's entry doesn't return
    // (it returns its loop's); -1 when OnExit didn't run (OnInit failed).
    static int DecidedExitStatus() { return s_exitStatus; }

private:
    wxLocale m_locale;
    // The program to start at the end: our only argument, empty without one.
    wxString m_restartPath;
    std::unique_ptr<sr::NetworkScope> m_network;
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    PatchCacheLock m_cacheLock; // before the run's folder: held until it has gone
    DownloadFolder m_downloadFolder;
    wxWeakRef<UpdaterFrame> m_mainFrame; // null once the window has gone
    int m_runResult = 0;                 // the run's result, as its window went
    static int s_exitStatus;
};

wxDECLARE_APP(MyApp);
