// The move dialog: "決定" ends it with wxID_OK, "キャンセル" and Escape with
// wxID_CANCEL; GetUserId() is the name typed in, where the focus starts.
#pragma once

#include "common/screen_reader.h"
#include "launcher/src/ui/dialog_local_move_save_data.h"
#include "launcher/src/ui/escape_closes.h"

class dialogLocalMoveSaveDataEx : public dialogLocalMoveSaveData {
public:
    explicit dialogLocalMoveSaveDataEx(wxWindow* parent) : dialogLocalMoveSaveData(parent) {
        MakeEscapeClose(*this); // ends it as "キャンセル" does
        sr::LinkLabelsToTheirControls(this);
        m_textUserId->SetFocus();
    }
    wxString GetUserId() const { return m_textUserId->GetValue(); }

protected:
    void OnPushDecide(wxCommandEvent&) override { EndModal(wxID_OK); }
    void OnPushCancel(wxCommandEvent&) override { EndModal(wxID_CANCEL); }
};
