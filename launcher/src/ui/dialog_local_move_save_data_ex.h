// The move dialog: "決定" ends it with wxID_OK, "キャンセル" with wxID_CANCEL;
// GetUserId() is the name typed in.
#pragma once

#include "launcher/src/ui/dialog_local_move_save_data.h"

class dialogLocalMoveSaveDataEx : public dialogLocalMoveSaveData {
public:
    explicit dialogLocalMoveSaveDataEx(wxWindow* parent) : dialogLocalMoveSaveData(parent) {}
    wxString GetUserId() const { return m_textUserId->GetValue(); }

protected:
    void OnPushDecide(wxCommandEvent&) override { EndModal(wxID_OK); }
    void OnPushCancel(wxCommandEvent&) override { EndModal(wxID_CANCEL); }
};
