// The main window's data management button.
#include "launcher/src/ui/main_frame.h"

#include "launcher/src/ui/dialog_save_data_manager_ex.h"

void MainFrame::OnDataButton(wxCommandEvent&) {
    // Without a controller (made only once the installation check passes) or without a session
    // from it, the button does nothing; otherwise the dialog works on that session.
    const std::optional<SaveDataSession> session =
        m_controller ? m_controller->DataSession() : std::nullopt;
    if (!session) {
        return;
    }
    dialogSaveDataManagerEx dialog(this, session->sessionKey, session->saveFolder,
                                   session->userName);
    dialog.ShowModal();
}
