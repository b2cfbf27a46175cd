#include "launcher/src/ui/dialog_inheritsavedata.h"

#include "common/settings.h"
#include "common/worker/wait_behind_progress.h"
#include "launcher/src/ui/message_boxes.h"

namespace {

sr::http::PlainOutcome ServiceGet(const std::string& path, wxMemoryBuffer& reply,
                                  const sr::CancelFlag& cancel) {
    return sr::http::PlainGet(path, reply, cancel);
}

} // namespace

dialogInheritsavedata::dialogInheritsavedata(wxWindow* parent, const wxString& sessionKey,
                                             const wxString& /*saveFolder*/, const wxString& userId)
    : dialogInheritsavedataBase(parent), m_flow(*this, sessionKey, userId, ServiceGet) {}

void dialogInheritsavedata::ShowMessage(const wxString& caption, const wxString& message,
                                        Icon icon) {
    ShowMessageBox(this, caption, message, icon);
}

bool dialogInheritsavedata::AskYesNo(const wxString& caption, const wxString& message) {
    return AskYesNoBox(this, caption, message);
}

sr::WaitEnd dialogInheritsavedata::RunWait(const sr::WaitOptions& wait,
                                           const std::function<bool()>& done) {
    return sr::WaitBehindProgress(this, wait, done, sr::Settings::Get().timings.pollWaitMs);
}

void dialogInheritsavedata::OnPushTitle3(wxCommandEvent&) {
    m_flow.Run(kTakeOverProduct3);
}

void dialogInheritsavedata::OnPushTitle3Plus(wxCommandEvent&) {
    m_flow.Run(kTakeOverProduct3Plus);
}

void dialogInheritsavedata::OnPushClose(wxCommandEvent&) {
    EndModal(wxID_OK);
}
