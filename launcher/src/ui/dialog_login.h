// Layout of the sign-in dialog. It only creates the controls, arranges them and
// connects each control event to a virtual handler whose default lets the
// event pass on; dialogLoginEx overrides the handlers it needs. Keep the shape
// of a generated layout: no logic here.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class dialogLogin : public wxDialog {
public:
    dialogLogin(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE);
    ~dialogLogin() override;

protected:
    wxPanel* m_panel;
    wxStaticText* m_staticTextEmail;
    wxTextCtrl* m_textEmail;
    wxStaticText* m_staticTextPassword;
    wxTextCtrl* m_textPassword;
    wxCheckBox* m_checkRemember;
    wxCheckBox* m_checkOffline;
    wxButton* m_buttonSignIn;
    wxButton* m_buttonSignUp;

    virtual void OnOfflineCheck(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSignInButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSignUpButton(wxCommandEvent& event) { event.Skip(); }
};
