/*
 * Pressing the settings button opens the game settings dialog modally.
 */
#include "launcher/src/ui/config_dialog.h"
#include "launcher/src/ui/main_frame.h"

void MainFrame::OnConfigButton(wxCommandEvent&) {
    ConfigDialog dialog(this);
    dialog.ShowModal();
}
