// The settings dialog: edits the game's "config.ini" of the signed-in user.
// Built, shown modally and destroyed by the main window's "ゲーム設定".
//
// It loads the file when it is built, shows every setting on four pages, and
// writes the file on closing when the player pressed "保存" or agreed to save
// a change; a save that fails is reported in a message box and leaves the
// file as it was. The rules without a window (what the controls show, what
// they mean, the close decision) are ConfigForm's; the key capture of the
// input page is BindingCapture's, polled by a 16 ms timer.
#pragma once

#include "launcher/src/core/settings/binding_capture.h"
#include "launcher/src/core/settings/config_form.h"
#include "launcher/src/core/settings/setting_ini_data.h"
#include "launcher/src/ui/dialog_config_base.h"

#include <memory>
#include <wx/eventfilter.h>
#include <wx/timer.h>

class ConfigDialog : public dialogConfigBase, private wxEventFilter {
public:
    static constexpr int kCaptureTimerId = 6012;

    explicit ConfigDialog(wxWindow* parent);
    ~ConfigDialog() override;

    // The model as loaded, or as changed by the latest close.
    const SettingIniData& Model() const { return m_model; }

protected:
    void OnClose(wxCloseEvent& event) override;
    void OnWindowRadio(wxCommandEvent& event) override;
    void OnFullscreenRadio(wxCommandEvent& event) override;
    void OnSnapshotChoose(wxCommandEvent& event) override;
    void OnSnapshotOpen(wxCommandEvent& event) override;
    void OnGameSpeedScroll(wxScrollEvent& event) override;
    void OnGameSpeedKillFocus(wxFocusEvent& event) override;
    void OnGameSpeedText(wxCommandEvent& event) override;
    void OnSaveButton(wxCommandEvent& event) override;
    void OnExitButton(wxCommandEvent& event) override;
    void OnCaptureTimer(wxTimerEvent& event);
    void OnActivate(wxActivateEvent& event);

    // Shows a folder in the desktop's file manager (tests replace it).
    virtual void OpenFolder(const wxString& path);
    // Asks for a folder, starting at `start`; empty when the player cancels.
    // (GTK's own folder dialog tells its choice only when a person confirms
    // it, so tests replace this.)
    virtual wxString ChooseFolder(const wxString& message, const wxString& start);

private:
    // Key events of this dialog's windows feed the capture keyboard.
    int FilterEvent(wxEvent& event) override;

    // Names for screen readers where a control has no text of its own, and
    // the group labels linked to their own controls.
    void NameControls();
    void SetGameSpeed(float speed);
    void ShowForm(const ConfigForm& form);
    ConfigForm ReadForm() const;
    void SetCell(BindingColumn column, int row, int code);
    BindingFocus FocusedCell() const;
    bool IsBindingCell(const wxWindow* window) const;
    void Save();

    std::unique_ptr<wxTimer> m_timer;
    std::array<int, kBindingRows> m_keyCodes{};
    std::array<int, kBindingRows> m_padCodes{};
    float m_gameSpeed = 1.0f;
    bool m_save = false;
    SettingIniData m_model;
    ConfigForm m_shown; // what the controls showed for m_model
    Velox::InputSystem::VxInputSystem* m_input = nullptr;
};
