/*
 * Runs the save-data take-over dialog. Each title button hands its product to m_flow, a
 * TakeOverFlow built with this dialog as its prompt view and ServiceGet as its request function.
 * While running, the flow calls back into ShowMessage, ShowMessageWithCause, AskYesNo and RunWait.
 * These route to the shared message boxes and to WaitBehindProgress. The close button ends the
 * modal loop with wxID_OK.
 */
#include "launcher/src/ui/dialog_inheritsavedata.h"

#include "common/screen_reader.h"
#include "common/settings.h"
#include "common/worker/wait_behind_progress.h"
#include "launcher/src/ui/escape_closes.h"
#include "launcher/src/ui/message_boxes.h"

#include <algorithm>

namespace {

// Adapts PlainGet to the request function the flow takes. It fixes the reply size limit at
// kMaxReplyBytes and passes failure details back through the pointer.
sr::http::PlainOutcome ServiceGet(const std::string& path, wxMemoryBuffer& reply,
                                  const sr::CancelFlag& cancel, sr::http::NetFailure& failure) {
    return sr::http::PlainGet(path, reply, cancel, sr::http::kMaxReplyBytes, &failure);
}

} // namespace

dialogInheritsavedata::dialogInheritsavedata(wxWindow* parent, const wxString& sessionKey,
                                             const wxString& /*saveFolder*/, const wxString& userId)
    : dialogInheritsavedataBase(parent), m_flow(*this, sessionKey, userId, ServiceGet) {
    MakeEscapeClose(*this);
    sr::LinkLabelsToTheirControls(this);
    // Runs last, after the base constructor has fitted the dialog to its buttons, so it compares
    // against that fitted width.
    WidenForTitle();
}

void dialogInheritsavedata::WidenForTitle() {
    // The buttons alone make the dialog narrower than its title, which the
    // window manager then cuts ("セー… 継ぎ"): room for the title in the
    // caption font, the buttons on the caption bar and the icon.
    const wxString title = GetTitle();
    // Multiplies before dividing, so a title 160 px wide gives 200. With a character height of 16,
    // the caption allowance is 96, so wanted comes to 296.
    const int titleWidth = GetTextExtent(title).GetWidth() * 5 / 4;
    const int captionButtons = 6 * GetCharHeight();
    const int wanted = titleWidth + captionButtons;
    // Only ever widens. A dialog already at least wanted wide is left as it is and not re-centred.
    if (GetSize().GetWidth() < wanted) {
        // Keeps the larger of wanted and any existing minimum width, so later resizing cannot go
        // narrower. A height of -1 leaves the minimum height unset.
        SetMinSize(wxSize(std::max(wanted, GetMinSize().GetWidth()), -1));
        SetSize(wxSize(wanted, GetSize().GetHeight()));
        Layout();
        Centre(wxBOTH);
    }
}

void dialogInheritsavedata::ShowMessage(const wxString& caption, const wxString& message,
                                        Icon icon) {
    ShowMessageBox(this, caption, message, icon);
}

void dialogInheritsavedata::ShowMessageWithCause(const wxString& caption, const wxString& message,
                                                 Icon icon, const wxString& cause) {
    ShowMessageBox(this, caption, message, icon, cause);
}

bool dialogInheritsavedata::AskYesNo(const wxString& caption, const wxString& message) {
    return AskYesNoBox(this, caption, message);
}

sr::WaitEnd dialogInheritsavedata::RunWait(const sr::WaitOptions& wait,
                                           const std::function<bool()>& done) {
    // The poll interval for the wait comes from the shared timing settings.
    return sr::WaitBehindProgress(this, wait, done, sr::Settings::Get().timings.pollWaitMs);
}

void dialogInheritsavedata::OnPushTitle3(wxCommandEvent&) {
    m_flow.Run(kTakeOverProduct3);
}

void dialogInheritsavedata::OnPushTitle3Plus(wxCommandEvent&) {
    m_flow.Run(kTakeOverProduct3Plus);
}

void dialogInheritsavedata::OnPushClose(wxCommandEvent&) {
    // Ends with wxID_OK whatever the flow did before.
    EndModal(wxID_OK);
}
