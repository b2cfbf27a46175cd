// Layout of the move dialog, which asks for the user name whose data is to be
// moved. Keep the shape of a generated layout: no logic here.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class dialogLocalMoveSaveData : public wxDialog {
public:
    dialogLocalMoveSaveData(wxWindow* parent, wxWindowID id = wxID_ANY,
                            const wxString& title = wxString::FromUTF8("セーブデータの移動"),
                            const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize,
                            long style = wxDEFAULT_DIALOG_STYLE);
    ~dialogLocalMoveSaveData() override;

protected:
    wxPanel* m_panel;
    wxStaticText* m_staticTextPrompt;
    wxStaticText* m_staticTextUserId;
    wxTextCtrl* m_textUserId;
    wxButton* m_buttonDecide;
    wxButton* m_buttonCancel;

    virtual void OnPushDecide(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushCancel(wxCommandEvent& event) { event.Skip(); }
};
