// Layout of the data management dialog. It only creates the controls,
// arranges them and connects each button to a virtual handler whose default
// lets the event pass on; dialogSaveDataManagerEx overrides them. Keep the
// shape of a generated layout: no logic here.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

// A panel that holds only text: it never takes the focus itself, so that the
// keyboard's round never stops on it.
class TextOnlyPanel : public wxPanel {
public:
    explicit TextOnlyPanel(wxWindow* parent) : wxPanel(parent) { m_container.DisableSelfFocus(); }
};

class dialogSaveDataManager : public wxDialog {
public:
    dialogSaveDataManager(wxWindow* parent, wxWindowID id = wxID_ANY,
                          const wxString& title = wxString::FromUTF8("データ管理"),
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);
    ~dialogSaveDataManager() override;

protected:
    wxPanel* m_panelStatus;
    wxStaticText* m_staticTextUpdated;
    wxStaticText* m_staticTextCause; // ours: hidden while empty
    wxButton* m_buttonUpload;
    wxButton* m_buttonDownload;
    wxStaticLine* m_staticLine1;
    wxButton* m_buttonReset;
    wxStaticLine* m_staticLine2;
    wxButton* m_buttonMoveUser;
    wxButton* m_buttonRecover;
    wxButton* m_buttonTakeOver;
    wxButton* m_buttonRestoreSnapshot; // ours: below the take-over, above the last line
    wxStaticLine* m_staticLine3;
    wxButton* m_buttonClose;

    virtual void OnPushUpload(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushDownload(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushReset(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushMove(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushRecover(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushTakeOver(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushClose(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPushRestoreSnapshot(wxCommandEvent& event) { event.Skip(); }
};
