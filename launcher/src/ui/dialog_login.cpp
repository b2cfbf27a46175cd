/*
 * Lays out the sign-in dialog on one panel that fills it. A grid holds the e-mail and password
 * fields with their labels, followed by two check boxes spanning both columns. Below it is a row
 * with the sign-in and sign-up buttons. The offline check box and both buttons are connected here
 * to virtual handlers and disconnected in the destructor with the same arguments; the remember
 * check box has no handler. The remember box starts checked.
 */
#include "launcher/src/ui/dialog_login.h"

dialogLogin::dialogLogin(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    this->SetSizeHints(wxDefaultSize, wxDefaultSize);

    wxBoxSizer* dialogColumn = new wxBoxSizer(wxVERTICAL);

    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* panelColumn = new wxBoxSizer(wxVERTICAL);

    wxGridBagSizer* grid = new wxGridBagSizer(0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    m_staticTextEmail = new wxStaticText(m_panel, wxID_ANY, wxString::FromUTF8("メールアドレス"),
                                         wxDefaultPosition, wxDefaultSize, 0);
    m_staticTextEmail->Wrap(-1);
    // The label is at row 0, column 0, vertically centred against the field in column 1.
    grid->Add(m_staticTextEmail, wxGBPosition(0, 0), wxGBSpan(1, 1),
              wxALL | wxALIGN_CENTER_VERTICAL, 5);

    // Wide enough for a whole e-mail address: at the toolkit's default width
    // the address scrolls out of sight while it is typed.
    m_textEmail =
        new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(240, -1), 0);
    grid->Add(m_textEmail, wxGBPosition(0, 1), wxGBSpan(1, 1), wxALL, 5);

    m_staticTextPassword = new wxStaticText(m_panel, wxID_ANY, wxString::FromUTF8("パスワード"),
                                            wxDefaultPosition, wxDefaultSize, 0);
    m_staticTextPassword->Wrap(-1);
    grid->Add(m_staticTextPassword, wxGBPosition(1, 0), wxGBSpan(1, 1),
              wxALL | wxALIGN_CENTER_VERTICAL, 5);

    // wxTE_PASSWORD masks what is typed. The 240 px width matches the e-mail field, so the two
    // fields line up.
    m_textPassword = new wxTextCtrl(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                    wxSize(240, -1), wxTE_PASSWORD);
    grid->Add(m_textPassword, wxGBPosition(1, 1), wxGBSpan(1, 1), wxALL, 5);

    m_checkRemember = new wxCheckBox(m_panel, wxID_ANY,
                                     wxString::FromUTF8("メールアドレスとパスワードを保存する"),
                                     wxDefaultPosition, wxDefaultSize, 0);
    m_checkRemember->SetValue(true);
    // A span of (1, 2) covers both grid columns, so the check box is not held to the label
    // column's width.
    grid->Add(m_checkRemember, wxGBPosition(2, 0), wxGBSpan(1, 2), wxALL, 5);

    m_checkOffline =
        new wxCheckBox(m_panel, wxID_ANY, wxString::FromUTF8("オフラインモードで起動する"),
                       wxDefaultPosition, wxDefaultSize, 0);
    grid->Add(m_checkOffline, wxGBPosition(3, 0), wxGBSpan(1, 2), wxALL, 5);

    panelColumn->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL, 5);

    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);

    // The row is centred rather than expanded, so it keeps its minimum width and the proportion-1
    // spacers get no extra space. Only this spacer's 25 px shows, as a gap before sign-in.
    buttonRow->Add(25, 0, 1, wxEXPAND, 5);

    m_buttonSignIn = new wxButton(m_panel, wxID_ANY, wxString::FromUTF8("サインイン"),
                                  wxDefaultPosition, wxDefaultSize, 0);
    // SetDefault makes sign-in the dialog's default button, the one Enter activates.
    m_buttonSignIn->SetDefault();
    buttonRow->Add(m_buttonSignIn, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    buttonRow->Add(0, 0, 1, wxEXPAND, 5);

    m_buttonSignUp = new wxButton(m_panel, wxID_ANY, wxString::FromUTF8("ユーザー登録"),
                                  wxDefaultPosition, wxDefaultSize, 0);
    buttonRow->Add(m_buttonSignUp, 0, wxALL, 5);

    buttonRow->Add(0, 0, 1, wxEXPAND, 5);

    panelColumn->Add(buttonRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    m_panel->SetSizer(panelColumn);
    m_panel->Layout();
    panelColumn->Fit(m_panel);
    dialogColumn->Add(m_panel, 1, wxEXPAND, 5);

    this->SetSizer(dialogColumn);
    this->Layout();
    dialogColumn->Fit(this);
    this->Centre(wxBOTH);

    // Connected only after layout, once all three controls exist.
    m_checkOffline->Connect(wxEVT_COMMAND_CHECKBOX_CLICKED,
                            wxCommandEventHandler(dialogLogin::OnOfflineCheck), nullptr, this);
    m_buttonSignIn->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                            wxCommandEventHandler(dialogLogin::OnSignInButton), nullptr, this);
    m_buttonSignUp->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                            wxCommandEventHandler(dialogLogin::OnSignUpButton), nullptr, this);
}

dialogLogin::~dialogLogin() {
    // Each disconnection repeats its connection's type, handler, user data and sink.
    m_checkOffline->Disconnect(wxEVT_COMMAND_CHECKBOX_CLICKED,
                               wxCommandEventHandler(dialogLogin::OnOfflineCheck), nullptr, this);
    m_buttonSignIn->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                               wxCommandEventHandler(dialogLogin::OnSignInButton), nullptr, this);
    m_buttonSignUp->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                               wxCommandEventHandler(dialogLogin::OnSignUpButton), nullptr, this);
}
