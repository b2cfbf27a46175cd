// The take-over dialog: one button per earlier title, each running
// TakeOverFlow with that title's product.
#pragma once

#include "launcher/src/core/savedata/save_data_view.h"
#include "launcher/src/core/savedata/take_over_flow.h"
#include "launcher/src/ui/dialog_inheritsavedata_base.h"

class dialogInheritsavedata : public dialogInheritsavedataBase, public SaveDataPrompts {
public:
    // `saveFolder` is not used: the folder is looked up again when writing.
    dialogInheritsavedata(wxWindow* parent, const wxString& sessionKey, const wxString& saveFolder,
                          const wxString& userId);

    // --- SaveDataPrompts (sr::WaitView) ---
    void ShowMessage(const wxString& caption, const wxString& message, Icon icon) override;
    void ShowMessageWithCause(const wxString& caption, const wxString& message, Icon icon,
                              const wxString& cause) override;
    bool AskYesNo(const wxString& caption, const wxString& message) override;
    sr::WaitEnd RunWait(const sr::WaitOptions& wait, const std::function<bool()>& done) override;

protected:
    void OnPushTitle3(wxCommandEvent& event) override;
    void OnPushTitle3Plus(wxCommandEvent& event) override;
    void OnPushClose(wxCommandEvent& event) override;

private:
    // Makes the dialog wide enough for its whole title.
    void WidenForTitle();

    TakeOverFlow m_flow; // its destruction ends a take-over still running
};
