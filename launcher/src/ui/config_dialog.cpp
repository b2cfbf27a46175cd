#include "launcher/src/ui/config_dialog.h"

#include "common/app_start.h"
#include "common/screen_reader.h"
#include "launcher/src/ui/escape_closes.h"

#include "input/key_table.h"
#include "launcher/src/ui/embedded_images.h"
#include "platform/raw_key_codes.h"

#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

using namespace Velox::InputSystem;

ConfigDialog::ConfigDialog(wxWindow* parent) : dialogConfigBase(parent) {
    SetIcon(ConfigIcon());
    MakeEscapeClose(*this);
    NameControls();
    if (!m_model.LoadIniFile(kGameSettingsFileName)) {
        // No signed-in user (the main window offers the button only with
        // one) or an unreadable file: the defaults are shown.
        wxLogStatus("ConfigDialog::ConfigDialog: %s not loaded", kGameSettingsFileName);
    }
    m_shown = FormFromModel(m_model);
    ShowForm(m_shown);

    m_input = &VxInputSystem::Create(this);
    if (!m_input->PadsAvailable()) {
        // Capture goes on with the keyboard; pad cells keep their values.
        wxLogStatus("ConfigDialog::ConfigDialog: no game pads: %s",
                    m_input->PadsUnavailableReason());
    }
    m_input->GetDevice(DeviceType::kKeyboard, 0);
    m_input->GetDevice(DeviceType::kGamePad, 0);
    PrepareCapturePad(*m_input);
    wxEvtHandler::AddFilter(this);
    Bind(wxEVT_ACTIVATE, &ConfigDialog::OnActivate, this);

    m_timer = std::make_unique<wxTimer>(this, kCaptureTimerId);
    Bind(wxEVT_TIMER, &ConfigDialog::OnCaptureTimer, this, kCaptureTimerId);
    m_timer->Start(16);
}

ConfigDialog::~ConfigDialog() {
    m_timer->Stop();
    wxEvtHandler::RemoveFilter(this);
}

void ConfigDialog::ShowForm(const ConfigForm& form) {
    m_radioFullscreen->SetValue(form.fullscreen);
    m_radioWindow->SetValue(!form.fullscreen);
    m_choiceWindowSize->Enable(!form.fullscreen);
    m_choiceWindowSize->SetSelection(form.sizeChoice);
    m_radioBoxScreenSaver->SetSelection(form.screenSaver);
    m_radioBoxDrawCount->SetSelection(form.drawCount);
    m_radioBoxTexture->SetSelection(form.texture);
    m_radioBoxMovie->SetSelection(form.movie);
    m_textSnapshotPath->ChangeValue(form.snapshotPath);
    m_checkIDashSkewSwap->SetValue(form.iDashSkewSwap);
    m_radioBoxMinimap->SetSelection(form.minimap);
    m_radioBoxRuby->SetSelection(form.ruby);
    m_radioBoxVoiceWait->SetSelection(form.voiceWait);
    SetGameSpeed(form.gameSpeed);
    m_radioHudFull->SetValue(form.hudFull);
    m_radioHudMini->SetValue(!form.hudFull);
    m_checkEquipAlways->SetValue(form.equipAlways);
    m_sliderBgm->SetValue(form.volumes[0]);
    m_sliderSe->SetValue(form.volumes[1]);
    m_sliderVoice->SetValue(form.volumes[2]);
    m_sliderAdvVoice->SetValue(form.volumes[3]);
    for (int row = 0; row < kBindingRows; ++row) {
        SetCell(BindingColumn::kKeyboard, row, form.keyCodes[row]);
        SetCell(BindingColumn::kPad, row, form.padCodes[row]);
    }
}

ConfigForm ConfigDialog::ReadForm() const {
    ConfigForm form;
    form.fullscreen = m_radioFullscreen->GetValue();
    form.sizeChoice = m_choiceWindowSize->GetSelection();
    form.screenSaver = m_radioBoxScreenSaver->GetSelection();
    form.drawCount = m_radioBoxDrawCount->GetSelection();
    form.texture = m_radioBoxTexture->GetSelection();
    form.movie = m_radioBoxMovie->GetSelection();
    form.snapshotPath = m_textSnapshotPath->GetValue();
    form.iDashSkewSwap = m_checkIDashSkewSwap->GetValue();
    form.minimap = m_radioBoxMinimap->GetSelection();
    form.ruby = m_radioBoxRuby->GetSelection();
    form.voiceWait = m_radioBoxVoiceWait->GetSelection();
    form.gameSpeed = m_gameSpeed;
    form.hudFull = m_radioHudFull->GetValue();
    form.equipAlways = m_checkEquipAlways->GetValue();
    form.volumes = {m_sliderBgm->GetValue(), m_sliderSe->GetValue(), m_sliderVoice->GetValue(),
                    m_sliderAdvVoice->GetValue()};
    form.keyCodes = m_keyCodes;
    form.padCodes = m_padCodes;
    return form;
}

void ConfigDialog::SetCell(BindingColumn column, int row, int code) {
    if (column == BindingColumn::kKeyboard) {
        m_keyCodes[row] = code;
        m_textKeys[row]->ChangeValue(wxString::FromUTF8(KeyDisplayName(code)));
    } else if (column == BindingColumn::kPad) {
        m_padCodes[row] = code;
        m_textPads[row]->ChangeValue(wxString::FromUTF8(PadDisplayName(code)));
    }
}

BindingFocus ConfigDialog::FocusedCell() const {
    const wxWindow* focus = wxWindow::FindFocus();
    for (int row = 0; focus != nullptr && row < kBindingRows; ++row) {
        if (focus == m_textKeys[row]) {
            return {BindingColumn::kKeyboard, row};
        }
        if (focus == m_textPads[row]) {
            return {BindingColumn::kPad, row};
        }
    }
    return {};
}

void ConfigDialog::OnCaptureTimer(wxTimerEvent&) {
    const BindingFocus focus = FocusedCell();
    const std::optional<CaptureResult> result = CaptureStep(*m_input, focus);
    if (!result) {
        return;
    }
    SetCell(focus.column, focus.row, result->code);
    auto& cells = focus.column == BindingColumn::kKeyboard ? m_textKeys : m_textPads;
    cells[result->focusRow]->SetFocus();
}

int ConfigDialog::FilterEvent(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    const bool down = type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN;
    if (!down && type != wxEVT_KEY_UP) {
        return Event_Skip;
    }
    wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (window == nullptr || wxGetTopLevelParent(window) != this) {
        return Event_Skip;
    }
    // Tab and Shift+Tab are the keyboard user's way out of the grid: they
    // are never captured, and from any cell they leave the grid as a whole,
    // since every other key, arrows included, is input to capture.
    const auto& key = static_cast<wxKeyEvent&>(event);
    const int modifiers = key.GetModifiers();
    if (key.GetKeyCode() == WXK_TAB && (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT)) {
        if (!IsBindingCell(window)) {
            return Event_Skip; // navigation on its way into the grid too
        }
        if (type == wxEVT_CHAR_HOOK) {
            // The grid is the input page's last control: forward is the
            // dialog's buttons, backward the page tabs.
            if (modifiers == wxMOD_NONE) {
                m_buttonSave->SetFocus();
            } else {
                m_notebook->SetFocus();
            }
        }
        return Event_Processed;
    }
    // A key pressed elsewhere in the dialog (Ctrl+PageDown to reach the page,
    // say) is no input to capture: fed to the capture keyboard, it would be
    // found pressed as the focus enters the grid and bound there. Releases
    // always pass, so that a key held while the focus moves is not left down.
    if (down && !IsBindingCell(window)) {
        return Event_Skip;
    }
    if (const std::shared_ptr<VxEventKeyboardDevice> keyboard = m_input->FindKeyboard()) {
        const int scanCode =
            platform::ScanCodeFromRawKeyFlags(static_cast<wxKeyEvent&>(event).GetRawKeyFlags());
        if (down) {
            keyboard->KeyDown(scanCode);
        } else {
            keyboard->KeyUp(scanCode);
        }
    }
    // In a binding cell every key is input to capture: it must not move the
    // focus (Tab, arrows) or close the dialog (Escape) on the way. The key
    // event itself still follows the hook, for whoever watches key events.
    if (IsBindingCell(window)) {
        if (type == wxEVT_CHAR_HOOK) {
            static_cast<wxKeyEvent&>(event).DoAllowNextEvent();
        }
        return Event_Processed;
    }
    return Event_Skip;
}

bool ConfigDialog::IsBindingCell(const wxWindow* window) const {
    for (int row = 0; row < kBindingRows; ++row) {
        if (window == m_textKeys[row] || window == m_textPads[row]) {
            return true;
        }
    }
    return false;
}

void ConfigDialog::OnActivate(wxActivateEvent& event) {
    if (!event.GetActive()) {
        if (const auto keyboard = m_input->FindKeyboard()) {
            keyboard->LoseFocus(); // its key-ups go to another window now
        }
    }
    event.Skip();
}

void ConfigDialog::SetGameSpeed(float speed) {
    m_gameSpeed = speed;
    m_textGameSpeed->ChangeValue(GameSpeedText(speed));
    m_sliderGameSpeed->SetValue(GameSpeedSliderPosition(speed));
}

void ConfigDialog::OnGameSpeedScroll(wxScrollEvent&) {
    wxLogStatus("UpdateSlider");
    const float speed = GameSpeedOfSlider(m_sliderGameSpeed->GetValue());
    if (speed != m_gameSpeed) {
        SetGameSpeed(speed);
    }
}

void ConfigDialog::OnGameSpeedKillFocus(wxFocusEvent& event) {
    wxLogStatus("KillFocusGameSpeed");
    SetGameSpeed(TypedGameSpeed(m_textGameSpeed->GetValue(), m_gameSpeed));
    event.Skip(); // the text control needs the focus change itself
}

void ConfigDialog::OnGameSpeedText(wxCommandEvent&) {
    // Swallowed: the typed speed counts when the field is left.
}

void ConfigDialog::OnWindowRadio(wxCommandEvent&) {
    m_choiceWindowSize->Enable(true);
}

void ConfigDialog::OnFullscreenRadio(wxCommandEvent&) {
    m_choiceWindowSize->Enable(false);
}

void ConfigDialog::OnSnapshotChoose(wxCommandEvent&) {
    const wxString chosen =
        ChooseFolder(wxString::FromUTF8("スナップショットを保存するディレクトリを選んでください"),
                     m_textSnapshotPath->GetValue());
    if (!chosen.empty()) {
        m_textSnapshotPath->ChangeValue(chosen);
    }
}

wxString ConfigDialog::ChooseFolder(const wxString& message, const wxString& start) {
    wxDirDialog chooser(nullptr, message, start);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

void ConfigDialog::OnSnapshotOpen(wxCommandEvent&) {
    OpenFolder(m_textSnapshotPath->GetValue());
}

void ConfigDialog::OpenFolder(const wxString& path) {
    // The desktop's own handler of folders, started with the path as one
    // argument; a path that names nothing is the handler's to report.
    if (!path.empty()) {
        wxLaunchDefaultApplication(path);
    }
}

void ConfigDialog::OnSaveButton(wxCommandEvent&) {
    m_save = true;
    Close(true);
}

void ConfigDialog::OnExitButton(wxCommandEvent&) {
    Close(true);
}

void ConfigDialog::OnClose(wxCloseEvent& event) {
    const SettingIniData edited = ModelFromForm(m_model, m_shown, ReadForm());
    const bool changed = edited != m_model;
    if (changed) {
        m_model = edited;
        m_shown = FormFromModel(m_model);
    }
    switch (DecideClose(changed, m_save)) {
    case CloseAction::kClose:
        break;
    case CloseAction::kAskThenClose: {
        wxMessageDialog prompt(this,
                               wxString::FromUTF8("設定が変更されていますが設定を保存しますか？"),
                               wxString::FromUTF8("設定が変更されています"),
                               wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION);
        sr::LabelButtonsInJapanese(prompt);
        if (prompt.ShowModal() == wxID_YES) {
            m_save = true;
            Save();
        }
        break;
    }
    case CloseAction::kSaveAndClose:
        Save();
        break;
    }
    event.Skip(); // the dialog's own close ends the modal loop
}

void ConfigDialog::Save() {
    if (!m_model.SaveIniFile(kGameSettingsFileName)) {
        wxLogStatus("ConfigDialog::Save: %s not saved", kGameSettingsFileName);
        wxMessageDialog failed(
            this,
            wxString::FromUTF8("設定を保存できませんでした。\n設定ファイルは変更されていません。"),
            wxString::FromUTF8("設定の保存に失敗しました"), wxOK | wxICON_ERROR);
        sr::LabelButtonsInJapanese(failed);
        failed.ShowModal();
    }
}

void ConfigDialog::NameControls() {
    sr::LinkLabelsToTheirControls(this);
    const auto name = [](wxWindow* control, const char* text) {
        sr::SetAccessibleName(control, wxString::FromUTF8(text));
    };
    name(m_choiceWindowSize, "ウィンドウサイズ");
    name(m_textGameSpeed, "ゲーム速度の値");
    // A binding cell is announced with its row and its column; the row's
    // label is the window created just before its keyboard cell.
    for (int row = 0; row < kBindingRows; ++row) {
        const wxWindow* label = m_textKeys[row]->GetPrevSibling();
        const wxString action = label ? label->GetLabel().Strip(wxString::both) : wxString();
        sr::SetAccessibleName(m_textKeys[row], action + wxString::FromUTF8(" キーボード"));
        sr::SetAccessibleName(m_textPads[row], action + wxString::FromUTF8(" パッド"));
    }
}
