/*
 * Builds the settings dialog's four notebook pages and its save and exit buttons, and keeps a
 * pointer to each control in a protected member for a subclass to read and fill. The constructor
 * runs the page builders in page order, lays out and sizes the dialog, and then calls
 * ConnectEvents(true). The destructor calls ConnectEvents(false), which walks the same list, so
 * every connection has a matching disconnection. The builders must run before ConnectEvents,
 * because it dereferences the controls they create.
 */
#include "launcher/src/ui/dialog_config_base.h"

#include "common/utf8_text.h"

#include <algorithm>
#include <wx/statbox.h>

namespace {

using sr::U;

// Makes a radio box with one entry per item, in the order given, and a major dimension of 1. With
// wxRA_SPECIFY_COLS the items stack in one column; with wxRA_SPECIFY_ROWS they lie in one row. The
// parent window destroys the new control along with itself.
wxRadioBox* RadioBox(wxWindow* parent, const char* label, std::initializer_list<const char*> items,
                     long style) {
    wxArrayString choices;
    for (const char* item : items) {
        choices.Add(U(item));
    }
    return new wxRadioBox(parent, wxID_ANY, U(label), wxDefaultPosition, wxDefaultSize, choices, 1,
                          style);
}

// Each volume slider runs from 0 to 10 and starts at 0. It is 300 pixels wide, its height is left
// to the default (-1), and it shows tick marks.
wxSlider* VolumeSlider(wxWindow* parent) {
    return new wxSlider(parent, wxID_ANY, 0, 0, 10, wxDefaultPosition, wxSize(300, -1),
                        wxSL_HORIZONTAL | wxSL_AUTOTICKS);
}

// Holds one label per binding row; its length is kBindingRows. The label at index i names the row
// whose fields are m_textKeys[i] and m_textPads[i], so rows must be added here and to kBindingRows
// together. An initializer list longer than kBindingRows does not compile.
const char* const kRowLabels[dialogConfigBase::kBindingRows] = {
    " ↑",
    "→",
    "↓",
    "←",
    "D(クロスメニュー)",
    "A(決定／攻撃)",
    "B(キャンセル／ダッシュ)",
    "C(方向切り替え)",
    "L1(弾幕発射)",
    "L2(弾幕変更)",
    "R1(ｉダッシュ)",
    "R2(ナナメ移動)",
    "SELECT(ミニマップ強調表示)",
    "START(オプションメニュー)",
};

} // namespace

dialogConfigBase::dialogConfigBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
    // Default size hints leave the minimum and maximum unset, so the dialog's size comes from the
    // sizer fit at the end.
    this->SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* dialogColumn = new wxBoxSizer(wxVERTICAL);

    // The notebook must exist before the page builders run, because each builder creates its panel
    // as a child of m_notebook. Only the first page is added as selected.
    m_notebook = new wxNotebook(this, wxID_ANY);
    m_notebook->AddPage(BuildStartPage(), U("起動設定"), true);
    m_notebook->AddPage(BuildGamePage(), U("ゲーム設定"), false);
    m_notebook->AddPage(BuildVolumePage(), U("音量設定"), false);
    m_notebook->AddPage(BuildInputPage(), U("入力設定"), false);
    // Proportion 1 with wxEXPAND gives the notebook all the height the button row leaves.
    dialogColumn->Add(m_notebook, 1, wxEXPAND | wxALL, 5);

    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_buttonSave = new wxButton(this, wxID_ANY, U("保存"));
    buttonRow->Add(m_buttonSave, 0, wxALL, 5);
    m_buttonExit = new wxButton(this, wxID_ANY, U("終了"));
    buttonRow->Add(m_buttonExit, 0, wxALL, 5);
    // The button row sits at the right of the column and takes no extra height.
    dialogColumn->Add(buttonRow, 0, wxALIGN_RIGHT, 5);

    // The order matters: set the sizer, lay it out, then Fit, which shrinks the dialog to the
    // minimum its largest page and the button row allow. Centre comes after sizing, so the final
    // size is what gets centred.
    this->SetSizer(dialogColumn);
    this->Layout();
    dialogColumn->Fit(this);
    this->Centre(wxBOTH);

    // Connect only here, once every control pointer has been set by the page builders.
    ConnectEvents(true);
}

dialogConfigBase::~dialogConfigBase() {
    // Disconnects the same source, event type and handler pairs that the constructor connected,
    // while the child controls still exist.
    ConnectEvents(false);
}

wxPanel* dialogConfigBase::BuildStartPage() {
    // Every control on this page is a child of m_panelStart or of the static box of a group on it.
    m_panelStart =
        new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Zero rows and two columns: the grid grows by rows as items are added, filling two per row in
    // add order. Screen and screen saver share row one, draw count and texture row two, movie and
    // snapshot row three.
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);

    wxStaticBoxSizer* screen = new wxStaticBoxSizer(wxVERTICAL, m_panelStart, U("画面設定"));
    wxBoxSizer* windowRow = new wxBoxSizer(wxHORIZONTAL);
    // Controls placed in a wxStaticBoxSizer are created with its static box as parent. wxRB_GROUP
    // starts a new radio group, and the window button starts checked.
    m_radioWindow = new wxRadioButton(screen->GetStaticBox(), wxID_ANY, U("ウィンドウ"),
                                      wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radioWindow->SetValue(true);
    windowRow->Add(m_radioWindow, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    wxArrayString sizes;
    for (const char* size : {"すごく小さい(50%)", "小さい(75%)", "ふつう(100%)", "大きい(125%)",
                             "すごく大きい(150%)"}) {
        sizes.Add(U(size));
    }
    m_choiceWindowSize =
        new wxChoice(screen->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, sizes);
    // Index 2 is the third entry, the 100% size.
    m_choiceWindowSize->SetSelection(2);
    windowRow->Add(m_choiceWindowSize, 0, wxALL, 5);
    screen->Add(windowRow, 0, wxEXPAND, 5);
    m_radioFullscreen = new wxRadioButton(screen->GetStaticBox(), wxID_ANY, U("フルスクリーン"));
    screen->Add(m_radioFullscreen, 0, wxALL, 5);
    m_staticTextSizeNote =
        new wxStaticText(screen->GetStaticBox(), wxID_ANY, U("※ふつう未満は未サポート"));
    screen->Add(m_staticTextSizeNote, 0, wxALL, 5);
    grid->Add(screen, 0, wxALL | wxEXPAND, 5);

    // Only this box uses wxRA_SPECIFY_COLS with one column, so its two entries stack vertically.
    // The other radio boxes on this page lie in a single row.
    m_radioBoxScreenSaver =
        RadioBox(m_panelStart, "スクリーンセーバー", {"有効", "無効"}, wxRA_SPECIFY_COLS);
    grid->Add(m_radioBoxScreenSaver, 0, wxALL | wxEXPAND, 5);
    m_radioBoxDrawCount = RadioBox(m_panelStart, "描画回数", {"15", "30", "60"}, wxRA_SPECIFY_ROWS);
    grid->Add(m_radioBoxDrawCount, 0, wxALL | wxEXPAND, 5);
    m_radioBoxTexture =
        RadioBox(m_panelStart, "テクスチャ", {"かるい", "きれい"}, wxRA_SPECIFY_ROWS);
    grid->Add(m_radioBoxTexture, 0, wxALL | wxEXPAND, 5);
    m_radioBoxMovie = RadioBox(m_panelStart, "ムービー", {"かるい", "きれい"}, wxRA_SPECIFY_ROWS);
    grid->Add(m_radioBoxMovie, 0, wxALL | wxEXPAND, 5);

    wxStaticBoxSizer* snapshot =
        new wxStaticBoxSizer(wxVERTICAL, m_panelStart, U("スナップショット"));
    wxBoxSizer* pathRow = new wxBoxSizer(wxHORIZONTAL);
    m_textSnapshotPath = new wxTextCtrl(snapshot->GetStaticBox(), wxID_ANY, wxEmptyString,
                                        wxDefaultPosition, wxSize(240, -1));
    // Proportions 4 and 1 split any spare row width 4:1 between the path field and the choose
    // button.
    pathRow->Add(m_textSnapshotPath, 4, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_buttonSnapshotChoose = new wxButton(snapshot->GetStaticBox(), wxID_ANY, U("選択"));
    pathRow->Add(m_buttonSnapshotChoose, 1, wxALL, 5);
    snapshot->Add(pathRow, 0, wxEXPAND, 5);
    m_buttonSnapshotOpen = new wxButton(snapshot->GetStaticBox(), wxID_ANY, U("フォルダを開く"));
    snapshot->Add(m_buttonSnapshotOpen, 0, wxALL, 5);
    grid->Add(snapshot, 0, wxALL | wxEXPAND, 5);

    // Set the sizer, lay it out, then fit the panel to the grid's minimum size.
    m_panelStart->SetSizer(grid);
    m_panelStart->Layout();
    grid->Fit(m_panelStart);
    return m_panelStart;
}

wxPanel* dialogConfigBase::BuildGamePage() {
    m_panelGame =
        new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Filled two per row like the start page: minimap with speed, ruby with voice wait, special
    // input with HUD.
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 2, 0, 0);

    m_radioBoxMinimap = RadioBox(m_panelGame, "ミニマップ表示位置",
                                 {"ひだり", "ちゅうおう", "みぎ"}, wxRA_SPECIFY_ROWS);
    grid->Add(m_radioBoxMinimap, 0, wxALL | wxEXPAND, 5);

    wxStaticBoxSizer* speed = new wxStaticBoxSizer(wxHORIZONTAL, m_panelGame, U("ゲーム速度"));
    // The speed slider has only three positions, 0, 1 and 2. Keeping it and the text field beside
    // it in step is left to OnGameSpeedScroll, OnGameSpeedText and OnGameSpeedKillFocus.
    m_sliderGameSpeed = new wxSlider(speed->GetStaticBox(), wxID_ANY, 0, 0, 2);
    speed->Add(m_sliderGameSpeed, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_textGameSpeed = new wxTextCtrl(speed->GetStaticBox(), wxID_ANY, wxEmptyString,
                                     wxDefaultPosition, wxSize(60, -1));
    // 60 pixels is the designed width; this toolkit's fonts and entry padding
    // need more to show a value such as "1.250000" whole.
    const int fitted =
        m_textGameSpeed->GetSizeFromTextSize(m_textGameSpeed->GetTextExtent("0.000000")).GetWidth();
    // Uses the larger of 60 and the fitted width, so the field never goes below its designed size.
    // A fitted width of 84 gives a minimum of 84; a fitted width of 52 keeps 60.
    m_textGameSpeed->SetMinSize(wxSize(std::max(60, fitted), -1));
    speed->Add(m_textGameSpeed, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(speed, 0, wxALL | wxEXPAND, 5);

    m_radioBoxRuby = RadioBox(m_panelGame, "ADVルビ表示", {"する", "しない"}, wxRA_SPECIFY_ROWS);
    grid->Add(m_radioBoxRuby, 0, wxALL | wxEXPAND, 5);
    m_radioBoxVoiceWait =
        RadioBox(m_panelGame, "ADVボイスウェイト", {"する", "しない"}, wxRA_SPECIFY_ROWS);
    grid->Add(m_radioBoxVoiceWait, 0, wxALL | wxEXPAND, 5);

    wxStaticBoxSizer* special = new wxStaticBoxSizer(wxVERTICAL, m_panelGame, U("入力設定特殊"));
    m_checkIDashSkewSwap =
        new wxCheckBox(special->GetStaticBox(), wxID_ANY, U("ｉダッシュ・ななめ移動を反転"));
    special->Add(m_checkIDashSkewSwap, 0, wxALL, 5);
    grid->Add(special, 0, wxALL | wxEXPAND, 5);

    wxStaticBoxSizer* hud = new wxStaticBoxSizer(wxVERTICAL, m_panelGame, U("HUD設定"));
    wxBoxSizer* hudRow = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a separate radio group for the two HUD choices.
    m_radioHudFull = new wxRadioButton(hud->GetStaticBox(), wxID_ANY, U("フルHDD"),
                                       wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    hudRow->Add(m_radioHudFull, 0, wxALL, 5);
    m_radioHudMini = new wxRadioButton(hud->GetStaticBox(), wxID_ANY, U("ミニHUD"));
    hudRow->Add(m_radioHudMini, 0, wxALL, 5);
    hud->Add(hudRow, 0, wxEXPAND, 5);
    m_checkEquipAlways = new wxCheckBox(hud->GetStaticBox(), wxID_ANY, U("装備常時表示"));
    hud->Add(m_checkEquipAlways, 0, wxALL, 5);
    grid->Add(hud, 0, wxALL | wxEXPAND, 5);

    m_panelGame->SetSizer(grid);
    m_panelGame->Layout();
    grid->Fit(m_panelGame);
    return m_panelGame;
}

wxPanel* dialogConfigBase::BuildVolumePage() {
    m_panelVolume =
        new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    // Pointers to the four slider members let one loop create and store each slider. labels[i]
    // goes with sliders[i], and both arrays have four entries to match the loop bound.
    wxSlider** sliders[] = {&m_sliderBgm, &m_sliderSe, &m_sliderVoice, &m_sliderAdvVoice};
    const char* labels[] = {"BGM", "SE", "ボイス", "ADVボイス"};
    for (int i = 0; i < 4; ++i) {
        // Each label is added before its slider, so the column alternates label, slider, label,
        // slider.
        column->Add(new wxStaticText(m_panelVolume, wxID_ANY, U(labels[i])), 0, wxALL, 5);
        *sliders[i] = VolumeSlider(m_panelVolume);
        column->Add(*sliders[i], 0, wxALL, 5);
    }
    m_panelVolume->SetSizer(column);
    m_panelVolume->Layout();
    column->Fit(m_panelVolume);
    return m_panelVolume;
}

wxPanel* dialogConfigBase::BuildInputPage() {
    m_panelInput =
        new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Three columns: action label, keyboard field, pad field. The zero spacer fills the top-left
    // cell, so the two headings sit above the field columns.
    wxFlexGridSizer* grid = new wxFlexGridSizer(0, 3, 0, 0);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(m_panelInput, wxID_ANY, U("キーボード")), 0, wxLEFT | wxRIGHT, 5);
    grid->Add(new wxStaticText(m_panelInput, wxID_ANY, U("パッド")), 0, wxLEFT | wxRIGHT, 5);
    // Each pass adds exactly three items, so every row stays aligned with the header row.
    for (int row = 0; row < kBindingRows; ++row) {
        grid->Add(new wxStaticText(m_panelInput, wxID_ANY, U(kRowLabels[row])), 0,
                  wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL, 5);
        // Binding fields are read-only: code can set their text, but the user cannot type into
        // them.
        m_textKeys[row] = new wxTextCtrl(m_panelInput, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, wxTE_READONLY);
        grid->Add(m_textKeys[row], 0, wxLEFT | wxRIGHT, 5);
        m_textPads[row] = new wxTextCtrl(m_panelInput, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, wxTE_READONLY);
        grid->Add(m_textPads[row], 0, wxLEFT | wxRIGHT, 5);
    }
    m_panelInput->SetSizer(grid);
    m_panelInput->Layout();
    grid->Fit(m_panelInput);
    return m_panelInput;
}

void dialogConfigBase::ConnectEvents(bool connect) {
    // One lambda serves both directions, so the connect and disconnect lists cannot drift apart.
    const auto bind = [this, connect](wxEvtHandler* source, wxEventType type,
                                      wxObjectEventFunction handler) {
        if (connect) {
            // Disconnect finds an entry by matching type, handler, user data and sink. Passing
            // nullptr and this in both branches keeps them matching.
            source->Connect(type, handler, nullptr, this);
        } else {
            source->Disconnect(type, handler, nullptr, this);
        }
    };
    // The close event is sent to the dialog itself, not to a child, so the dialog is its source.
    bind(this, wxEVT_CLOSE_WINDOW, wxCloseEventHandler(dialogConfigBase::OnClose));
    bind(m_radioWindow, wxEVT_COMMAND_RADIOBUTTON_SELECTED,
         wxCommandEventHandler(dialogConfigBase::OnWindowRadio));
    bind(m_radioFullscreen, wxEVT_COMMAND_RADIOBUTTON_SELECTED,
         wxCommandEventHandler(dialogConfigBase::OnFullscreenRadio));
    bind(m_buttonSnapshotChoose, wxEVT_COMMAND_BUTTON_CLICKED,
         wxCommandEventHandler(dialogConfigBase::OnSnapshotChoose));
    bind(m_buttonSnapshotOpen, wxEVT_COMMAND_BUTTON_CLICKED,
         wxCommandEventHandler(dialogConfigBase::OnSnapshotOpen));
    // Connects every scroll event type the slider can send, so each way of moving it reaches
    // OnGameSpeedScroll. That covers keys, page steps, thumb dragging, thumb release and the final
    // change.
    for (const wxEventType type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
        bind(m_sliderGameSpeed, type, wxScrollEventHandler(dialogConfigBase::OnGameSpeedScroll));
    }
    // Focus events do not travel up to the parent, so the kill-focus handler must be connected on
    // the text control itself.
    bind(m_textGameSpeed, wxEVT_KILL_FOCUS,
         wxFocusEventHandler(dialogConfigBase::OnGameSpeedKillFocus));
    bind(m_textGameSpeed, wxEVT_COMMAND_TEXT_UPDATED,
         wxCommandEventHandler(dialogConfigBase::OnGameSpeedText));
    bind(m_buttonSave, wxEVT_COMMAND_BUTTON_CLICKED,
         wxCommandEventHandler(dialogConfigBase::OnSaveButton));
    bind(m_buttonExit, wxEVT_COMMAND_BUTTON_CLICKED,
         wxCommandEventHandler(dialogConfigBase::OnExitButton));
}
