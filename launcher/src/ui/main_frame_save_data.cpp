// The main window's data management button.
#include "launcher/src/ui/main_frame.h"

#include "common/registry_store.h"
#include "launcher/src/core/user_folders.h"
#include "launcher/src/ui/dialog_save_data_manager_ex.h"

void MainFrame::OnDataButton(wxCommandEvent&) {
    wxString userName;
    if (!ReadRegValue("LastSignInUser", userName) || userName.empty()) {
        return;
    }
    wxString saveFolder;
    GetSaveFolder(saveFolder);
    // The session key of this run's sign-in; empty when playing offline.
    const wxString sessionKey = m_signInFlow ? m_signInFlow->SessionKey() : wxString();
    dialogSaveDataManagerEx dialog(this, sessionKey, saveFolder, userName);
    dialog.ShowModal();
}
