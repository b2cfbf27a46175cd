/*
 * Lays out the move dialog on one panel that fills it: a prompt, a one-row grid pairing the user
 * ID label with its text field, and a row with decide and cancel buttons. Clicks on the two
 * buttons go to virtual handlers connected here and disconnected in the destructor with the same
 * arguments. The default handlers only call Skip.
 */
#include "launcher/src/ui/dialog_local_move_save_data.h"

dialogLocalMoveSaveData::dialogLocalMoveSaveData(wxWindow* parent, wxWindowID id,
                                                 const wxString& title, const wxPoint& pos,
                                                 const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    this->SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* dialogColumn = new wxBoxSizer(wxVERTICAL);
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* panelColumn = new wxBoxSizer(wxVERTICAL);

    m_staticTextPrompt = new wxStaticText(
        m_panel, wxID_ANY, wxString::FromUTF8("移動元のユーザー名を入力してください"));
    // Wrap(-1) turns wrapping off, so the prompt stays on one line and can set the dialog's width.
    m_staticTextPrompt->Wrap(-1);
    panelColumn->Add(m_staticTextPrompt, 0, wxALL, 5);

    wxGridBagSizer* grid = new wxGridBagSizer(0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    m_staticTextUserId = new wxStaticText(m_panel, wxID_ANY, wxString::FromUTF8("対象のユーザID"));
    m_staticTextUserId->Wrap(-1);
    // The label is at row 0, column 0, vertically centred against the field beside it.
    grid->Add(m_staticTextUserId, wxGBPosition(0, 0), wxGBSpan(1, 1),
              wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_textUserId = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString);
    grid->Add(m_textUserId, wxGBPosition(0, 1), wxGBSpan(1, 1),
              wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND, 5);
    // The grid is centred in the panel column rather than stretched, so it keeps its minimum
    // width.
    panelColumn->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL, 5);

    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_buttonDecide = new wxButton(m_panel, wxID_ANY, wxString::FromUTF8("決定"));
    m_buttonDecide->SetDefault();
    buttonRow->Add(m_buttonDecide, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_buttonCancel = new wxButton(m_panel, wxID_ANY, wxString::FromUTF8("キャンセル"));
    m_buttonCancel->SetDefault();
    buttonRow->Add(m_buttonCancel, 0, wxALL, 5);
    panelColumn->Add(buttonRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    // The panel is laid out and fitted first. It then goes into the dialog's column with
    // proportion 1 and wxEXPAND, so it fills the dialog.
    m_panel->SetSizer(panelColumn);
    m_panel->Layout();
    panelColumn->Fit(m_panel);
    dialogColumn->Add(m_panel, 1, wxEXPAND, 5);
    this->SetSizer(dialogColumn);
    this->Layout();
    dialogColumn->Fit(this);
    this->Centre(wxBOTH);

    // The handlers are virtual, so clicks reach the subclass overrides.
    m_buttonDecide->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                            wxCommandEventHandler(dialogLocalMoveSaveData::OnPushDecide), nullptr,
                            this);
    m_buttonCancel->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                            wxCommandEventHandler(dialogLocalMoveSaveData::OnPushCancel), nullptr,
                            this);
}

dialogLocalMoveSaveData::~dialogLocalMoveSaveData() {
    // Each disconnection repeats the arguments of its connection.
    m_buttonDecide->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                               wxCommandEventHandler(dialogLocalMoveSaveData::OnPushDecide),
                               nullptr, this);
    m_buttonCancel->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                               wxCommandEventHandler(dialogLocalMoveSaveData::OnPushCancel),
                               nullptr, this);
}
