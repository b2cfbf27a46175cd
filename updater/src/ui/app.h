// The updater's application object: one updater per user, the libraries the
// workers need, the run's private download folder and the window; at the end
// it decides whether the launcher starts again.
#pragma once

#include "common/worker/network_scope.h"
#include "updater/src/core/download_folder.h"

#include <memory>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>

class UpdaterFrame;

class MyApp : public wxApp {
public:
    MyApp();

    // False when another updater of this user runs (OnExit is not called then).
    bool OnInit() override;
    // Cleans up, then starts the launcher again after a complete or an
    // interrupted update; returns 0.
    int OnExit() override;

    UpdaterFrame* GetMainFrame() const { return m_mainFrame; }

private:
    wxLocale m_locale;
    // The program to start at the end: our only argument, empty without one.
    wxString m_restartPath;
    std::unique_ptr<sr::NetworkScope> m_network;
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    DownloadFolder m_downloadFolder;
    UpdaterFrame* m_mainFrame = nullptr;
};

wxDECLARE_APP(MyApp);
