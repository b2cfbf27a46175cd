/*
 * Lays out the take-over dialog as one column: two title buttons, a horizontal rule and a close
 * button, each stretched to the column width. The constructor connects each button's click to a
 * virtual handler, and the destructor disconnects the same three. A subclass therefore only has to
 * override handlers. The window name passed to wxDialog is "dialog".
 */
#include "launcher/src/ui/dialog_inheritsavedata_base.h"

dialogInheritsavedataBase::dialogInheritsavedataBase(wxWindow* parent, wxWindowID id,
                                                     const wxString& title, const wxPoint& pos,
                                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    this->SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    m_buttonTitle3 = new wxButton(this, wxID_ANY, "Kestrelmark3");
    // wxEXPAND stretches each button to the column width, so all three buttons are as wide as the
    // widest.
    column->Add(m_buttonTitle3, 0, wxALL | wxEXPAND, 5);
    m_buttonTitle3Plus = new wxButton(this, wxID_ANY, "Kestrelmark3 PLUS");
    column->Add(m_buttonTitle3Plus, 0, wxALL | wxEXPAND, 5);
    m_staticLine =
        new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    column->Add(m_staticLine, 0, wxALL | wxEXPAND, 5);
    m_buttonClose = new wxButton(this, wxID_ANY, wxString::FromUTF8("閉じる"));
    column->Add(m_buttonClose, 0, wxALL | wxEXPAND, 5);
    this->SetSizer(column);
    this->Layout();
    // After Fit, the dialog's width comes from the buttons alone; the title plays no part in it.
    column->Fit(this);
    this->Centre(wxBOTH);

    // The handlers are virtual, so a click reaches the subclass override through the member
    // pointer. Without an override, the default calls Skip and the event passes on.
    m_buttonTitle3->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                            wxCommandEventHandler(dialogInheritsavedataBase::OnPushTitle3), nullptr,
                            this);
    m_buttonTitle3Plus->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                                wxCommandEventHandler(dialogInheritsavedataBase::OnPushTitle3Plus),
                                nullptr, this);
    m_buttonClose->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                           wxCommandEventHandler(dialogInheritsavedataBase::OnPushClose), nullptr,
                           this);
}

dialogInheritsavedataBase::~dialogInheritsavedataBase() {
    // Each Disconnect repeats its Connect's type, handler, user data and sink, which it needs to
    // find the entry.
    m_buttonTitle3->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                               wxCommandEventHandler(dialogInheritsavedataBase::OnPushTitle3),
                               nullptr, this);
    m_buttonTitle3Plus->Disconnect(
        wxEVT_COMMAND_BUTTON_CLICKED,
        wxCommandEventHandler(dialogInheritsavedataBase::OnPushTitle3Plus), nullptr, this);
    m_buttonClose->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                              wxCommandEventHandler(dialogInheritsavedataBase::OnPushClose),
                              nullptr, this);
}
