#include "launcher/src/ui/dialog_login_ex.h"

#include "common/app_start.h"
#include "common/screen_reader.h"
#include "launcher/src/ui/escape_closes.h"

#include <wx/msgdlg.h>

dialogLoginEx::dialogLoginEx(wxWindow* parent, const wxString& email, const wxString& password)
    : dialogLogin(parent, wxID_ANY, wxString::FromUTF8("サインイン")) {
    m_checkRemember->SetValue(!email.empty() || !password.empty());
    m_textEmail->ChangeValue(email);
    m_textPassword->ChangeValue(password);
    // The service offers no registration from here.
    m_buttonSignUp->Enable(false);
    MakeEscapeClose(*this);
    sr::LinkLabelsToTheirControls(this);
}

void dialogLoginEx::OnOfflineCheck(wxCommandEvent& event) {
    m_buttonSignIn->SetLabel(
        wxString::FromUTF8(m_checkOffline->GetValue() ? "オフライン" : "サインイン"));
    event.Skip();
}

void dialogLoginEx::OnSignInButton(wxCommandEvent&) {
    // Going offline through the button needs both fields as well; closing the
    // dialog is the way out without them.
    if (!m_textEmail->GetValue().empty() && !m_textPassword->GetValue().empty()) {
        EndModal(kSignInProceed);
        return;
    }
    wxMessageDialog message(
        this, wxString::FromUTF8("パスワードまたはユーザーIDの入力が行われていません。"),
        wxString::FromUTF8("サインインできません"), wxOK | wxICON_EXCLAMATION);
    sr::LabelButtonsInJapanese(message);
    message.ShowModal();
}
