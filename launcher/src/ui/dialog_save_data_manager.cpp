/*
 * Builds the data management dialog as a single column: a status panel holding two texts at the
 * top, then the buttons with separating lines, stacked in the order the add, line and button
 * helpers are called, which is also the order on screen and the keyboard order. The move and
 * recover buttons are created hidden. Each button's click is connected to its virtual handler on
 * this dialog, and the destructor disconnects every one with the same arguments.
 */
#include "launcher/src/ui/dialog_save_data_manager.h"

dialogSaveDataManager::dialogSaveDataManager(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    this->SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    // Each item gets proportion 0 and a 5-pixel border on every side, and is stretched to the
    // column's width. The lambda holds the sizer pointer, so it stays valid after the sizer is
    // handed to the dialog.
    const auto add = [column](wxWindow* item) { column->Add(item, 0, wxALL | wxEXPAND, 5); };
    // The line and button helpers hold add by reference. That is sound only while the constructor
    // runs, which is the only place they are called.
    const auto line = [this, &add] {
        auto* item =
            new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
        add(item);
        return item;
    };
    // The label is decoded from UTF-8 so the Japanese text comes out the same whatever the locale.
    const auto button = [this, &add](const char* label) {
        auto* item = new wxButton(this, wxID_ANY, wxString::FromUTF8(label));
        add(item);
        return item;
    };

    // The status and the cause below it share a panel of their own, so that
    // neither is taken for the label of the button that follows.
    m_panelStatus = new TextOnlyPanel(this);
    wxBoxSizer* status = new wxBoxSizer(wxVERTICAL);
    // wxST_NO_AUTORESIZE keeps this text at the size the layout gives it when its label is changed
    // later, so the dialog does not jump.
    m_staticTextUpdated = new wxStaticText(
        m_panelStatus, wxID_ANY, wxString::FromUTF8("最終更新日：2012-03-15 00:00:00"),
        wxDefaultPosition, wxDefaultSize, wxALIGN_CENTER_HORIZONTAL | wxST_NO_AUTORESIZE);
    // A width of -1 turns wrapping off: the label stays on one line.
    m_staticTextUpdated->Wrap(-1);
    status->Add(m_staticTextUpdated, 0, wxALL | wxEXPAND, 5);
    // This text has no wxST_NO_AUTORESIZE, so it takes the size of whatever label it is given.
    m_staticTextCause = new wxStaticText(m_panelStatus, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, wxALIGN_CENTER_HORIZONTAL);
    // A hidden item takes no room in the sizer, so an empty cause leaves no gap below the first
    // line.
    m_staticTextCause->Hide();
    // There is no top border, so the cause sits directly under the 5-pixel bottom border of the
    // text above.
    status->Add(m_staticTextCause, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);
    m_panelStatus->SetSizer(status);
    // The border is zero because the two texts inside already carry their own 5-pixel borders.
    column->Add(m_panelStatus, 0, wxEXPAND, 0);
    m_buttonUpload = button("クラウドアップロード");
    m_buttonDownload = button("クラウドダウンロード");
    m_staticLine1 = line();
    m_buttonReset = button("ローカルデータ初期化");
    m_staticLine2 = line();
    m_buttonMoveUser = button("別ユーザーデータの移動");
    // Hidden items keep their slot in the column. Showing one later puts it back between the
    // second line and the take-over button.
    m_buttonMoveUser->Hide();
    m_buttonRecover = button("不明ユーザデータの復旧");
    m_buttonRecover->Hide();
    m_buttonTakeOver = button("Kestrel3/PLUSのアイテムデータ引継ぎ");
    m_buttonRestoreSnapshot = button("バックアップから復元");
    m_staticLine3 = line();
    m_buttonClose = button("閉じる");

    // The dialog owns the sizer from here on. Fit then sizes the dialog to the column's minimum,
    // counting only the items that are shown.
    this->SetSizer(column);
    this->Layout();
    column->Fit(this);
    this->Centre(wxBOTH);

    // The extra data is nullptr and the sink is this dialog. Because the handlers are virtual, a
    // derived class's override is the one that runs.
    m_buttonUpload->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                            wxCommandEventHandler(dialogSaveDataManager::OnPushUpload), nullptr,
                            this);
    m_buttonDownload->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                              wxCommandEventHandler(dialogSaveDataManager::OnPushDownload), nullptr,
                              this);
    m_buttonReset->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                           wxCommandEventHandler(dialogSaveDataManager::OnPushReset), nullptr,
                           this);
    m_buttonMoveUser->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                              wxCommandEventHandler(dialogSaveDataManager::OnPushMove), nullptr,
                              this);
    m_buttonRecover->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                             wxCommandEventHandler(dialogSaveDataManager::OnPushRecover), nullptr,
                             this);
    m_buttonTakeOver->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                              wxCommandEventHandler(dialogSaveDataManager::OnPushTakeOver), nullptr,
                              this);
    m_buttonClose->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                           wxCommandEventHandler(dialogSaveDataManager::OnPushClose), nullptr,
                           this);
    // The restore button is connected last, although it sits above the third line on screen.
    m_buttonRestoreSnapshot->Connect(
        wxEVT_COMMAND_BUTTON_CLICKED,
        wxCommandEventHandler(dialogSaveDataManager::OnPushRestoreSnapshot), nullptr, this);
}

// Disconnect removes a handler only when the event type, function, data and sink all match what
// was given to Connect. So each call here mirrors one call in the constructor.
dialogSaveDataManager::~dialogSaveDataManager() {
    m_buttonUpload->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                               wxCommandEventHandler(dialogSaveDataManager::OnPushUpload), nullptr,
                               this);
    m_buttonDownload->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                                 wxCommandEventHandler(dialogSaveDataManager::OnPushDownload),
                                 nullptr, this);
    m_buttonReset->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                              wxCommandEventHandler(dialogSaveDataManager::OnPushReset), nullptr,
                              this);
    m_buttonMoveUser->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                                 wxCommandEventHandler(dialogSaveDataManager::OnPushMove), nullptr,
                                 this);
    m_buttonRecover->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                                wxCommandEventHandler(dialogSaveDataManager::OnPushRecover),
                                nullptr, this);
    m_buttonTakeOver->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                                 wxCommandEventHandler(dialogSaveDataManager::OnPushTakeOver),
                                 nullptr, this);
    m_buttonClose->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                              wxCommandEventHandler(dialogSaveDataManager::OnPushClose), nullptr,
                              this);
    m_buttonRestoreSnapshot->Disconnect(
        wxEVT_COMMAND_BUTTON_CLICKED,
        wxCommandEventHandler(dialogSaveDataManager::OnPushRestoreSnapshot), nullptr, this);
}
