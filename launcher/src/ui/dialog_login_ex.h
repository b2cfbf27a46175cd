// The sign-in dialog: e-mail address, password, whether to remember them, and
// the choice to play offline. ShowModal() returns kSignInProceed when the user
// proceeds (signs in, or goes offline through the button); any other code means
// the dialog was closed. The caller reads the fields afterwards.
#pragma once

#include "launcher/src/ui/dialog_login.h"

class dialogLoginEx : public dialogLogin {
public:
    // The modal result when the user proceeds with both fields filled.
    static constexpr int kSignInProceed = 5100;

    // The remember box starts ticked exactly when something was remembered
    // (either text not empty), so a player who unticked it once isn't asked to
    // store the password again by default.
    dialogLoginEx(wxWindow* parent, const wxString& email, const wxString& password);

    wxString GetEmail() const { return m_textEmail->GetValue(); }
    wxString GetPassword() const { return m_textPassword->GetValue(); }
    bool GetRemember() const { return m_checkRemember->GetValue(); }
    bool GetOffline() const { return m_checkOffline->GetValue(); }

protected:
    void OnOfflineCheck(wxCommandEvent& event) override;
    void OnSignInButton(wxCommandEvent& event) override;
};
