// Layout of the take-over dialog. Keep the shape of a generated layout: no
// logic here.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statline.h>

// Three buttons and a separator, created and connected in its constructor. Each virtual handler
// calls Skip until a subclass overrides it.
class dialogInheritsavedataBase : public wxDialog {
public:
    dialogInheritsavedataBase(wxWindow* parent, wxWindowID id = wxID_ANY,
                              const wxString& title = wxString::FromUTF8("セーブデータ引継ぎ"),
                              const wxPoint& pos = wxDefaultPosition,
                              const wxSize& size = wxDefaultSize,
                              long style = wxDEFAULT_DIALOG_STYLE);
    ~dialogInheritsavedataBase() override;

protected:
    // Set in the constructor as children of the dialog, which destroys them with itself.
    wxButton* m_buttonTitle3;
    wxButton* m_buttonTitle3Plus;
    wxStaticLine* m_staticLine;
    wxButton* m_buttonClose;

    // Default handlers call Skip, so a click that is not overridden passes on unhandled.
    virtual void OnPushTitle3(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushTitle3Plus(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushClose(wxCommandEvent& event) { event.Skip(); }
};
