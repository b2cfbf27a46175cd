// Layout of the updater's window: a log box, a status line, a gauge and one
// button. It only creates the controls, arranges them and connects each
// control event to a virtual handler whose default lets the event pass on;
// UpdaterFrame overrides the handlers it needs.
#pragma once

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class frameUpdater : public wxFrame {
public:
    frameUpdater(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(500, 300),
                 long style = wxCAPTION | wxTAB_TRAVERSAL);
    ~frameUpdater() override;

protected:
    wxTextCtrl* m_textLog;
    wxStaticText* m_staticStatus;
    wxGauge* m_gauge;
    wxButton* m_button;

    virtual void OnIdle(wxIdleEvent& event) { event.Skip(); }
    virtual void OnButton(wxCommandEvent& event) { event.Skip(); }
};
