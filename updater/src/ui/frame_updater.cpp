/*
 * Builds the updater window's controls top to bottom in one vertical sizer, then routes idle and
 * button events to the virtual handlers, which the destructor unhooks again.
 */
#include "updater/src/ui/frame_updater.h"

#include <wx/settings.h>
#include <wx/sizer.h>

frameUpdater::frameUpdater(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_textLog = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY);
    sizer->Add(m_textLog, 1, wxALL | wxEXPAND, 5);

    // 45 full-width zeros: the widest text the line is laid out for.
    wxString zeros;
    for (int i = 0; i < 45; ++i) {
        zeros += wxString::FromUTF8("０");
    }
    // With no auto-resize, later status labels do not resize the control; its minimum size stays
    // the one these zeros gave.
    m_staticStatus = new wxStaticText(this, wxID_ANY, zeros, wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_CENTER_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_staticStatus->Wrap(-1);
    sizer->Add(m_staticStatus, 0, wxALL | wxEXPAND, 5);

    // The range of 1000 only holds until UpdaterFrame's SetGauge sets its own.
    m_gauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    m_gauge->SetValue(0);
    sizer->Add(m_gauge, 0, wxALL | wxEXPAND, 5);

    m_button = new wxButton(this, wxID_ANY, wxString::FromUTF8("閉じる"));
    sizer->Add(m_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);

    // Pointers to virtual members dispatch virtually, so UpdaterFrame's overrides receive these
    // events.
    Connect(wxEVT_IDLE, wxIdleEventHandler(frameUpdater::OnIdle));
    m_button->Connect(wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(frameUpdater::OnButton),
                      nullptr, this);
}

// Disconnects with the same handlers and sink the constructor connected, or the disconnection
// would not match.
frameUpdater::~frameUpdater() {
    Disconnect(wxEVT_IDLE, wxIdleEventHandler(frameUpdater::OnIdle));
    m_button->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                         wxCommandEventHandler(frameUpdater::OnButton), nullptr, this);
}
