// The launcher's application object: refuses a second launcher of the same
// user, prepares the libraries the rest of the launcher needs and creates the
// main window, which drives everything else (taking the one-shot "SkipUpdate"
// flag when its start-up sequence runs).
#pragma once

#include "common/worker/network_scope.h"

#include <memory>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>

class MainFrame;

class MyApp : public wxApp {
public:
    MyApp();

    // True when the main window was created and the main loop should run;
    // false when another launcher of this user runs (OnExit is not called then).
    bool OnInit() override;
    // Undoes OnInit's library preparation; returns 0.
    int OnExit() override;

    // The main window, or null before OnInit created it. The toolkit owns it.
    MainFrame* GetMainFrame() const { return m_mainFrame; }

private:
    wxLocale m_locale;
    // libcurl and the HTTP session, from OnInit to OnExit: its end stops the
    // workers still running and waits for them before the clean-up.
    std::unique_ptr<sr::NetworkScope> m_network;
    // Holds the per-user instance lock for the whole run.
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    MainFrame* m_mainFrame = nullptr;
};

wxDECLARE_APP(MyApp);
