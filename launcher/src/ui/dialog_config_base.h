// Layout of the settings dialog: a notebook of four pages and the buttons
// "保存" and "終了". It only creates the controls, arranges them and connects
// each control event to a virtual handler whose default lets the event pass
// on; ConfigDialog overrides the handlers it needs. Keep the shape of a
// generated layout: no logic here.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>

class dialogConfigBase : public wxDialog {
public:
    static constexpr int kBindingRows = 14;

    dialogConfigBase(wxWindow* parent, wxWindowID id = wxID_ANY,
                     const wxString& title = wxString::FromUTF8("環境設定"),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    ~dialogConfigBase() override;

protected:
    wxNotebook* m_notebook;
    // "起動設定"
    wxPanel* m_panelStart;
    wxRadioButton* m_radioWindow;
    wxChoice* m_choiceWindowSize;
    wxRadioButton* m_radioFullscreen;
    wxStaticText* m_staticTextSizeNote;
    wxRadioBox* m_radioBoxScreenSaver;
    wxRadioBox* m_radioBoxDrawCount;
    wxRadioBox* m_radioBoxTexture;
    wxRadioBox* m_radioBoxMovie;
    wxTextCtrl* m_textSnapshotPath;
    wxButton* m_buttonSnapshotChoose;
    wxButton* m_buttonSnapshotOpen;
    // "ゲーム設定"
    wxPanel* m_panelGame;
    wxRadioBox* m_radioBoxMinimap;
    wxSlider* m_sliderGameSpeed;
    wxTextCtrl* m_textGameSpeed;
    wxRadioBox* m_radioBoxRuby;
    wxRadioBox* m_radioBoxVoiceWait;
    wxCheckBox* m_checkIDashSkewSwap;
    wxRadioButton* m_radioHudFull;
    wxRadioButton* m_radioHudMini;
    wxCheckBox* m_checkEquipAlways;
    // "音量設定"
    wxPanel* m_panelVolume;
    wxSlider* m_sliderBgm;
    wxSlider* m_sliderSe;
    wxSlider* m_sliderVoice;
    wxSlider* m_sliderAdvVoice;
    // "入力設定"
    wxPanel* m_panelInput;
    std::array<wxTextCtrl*, kBindingRows> m_textKeys;
    std::array<wxTextCtrl*, kBindingRows> m_textPads;

    wxButton* m_buttonSave;
    wxButton* m_buttonExit;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnWindowRadio(wxCommandEvent& event) { event.Skip(); }
    virtual void OnFullscreenRadio(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSnapshotChoose(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSnapshotOpen(wxCommandEvent& event) { event.Skip(); }
    virtual void OnGameSpeedScroll(wxScrollEvent& event) { event.Skip(); }
    virtual void OnGameSpeedKillFocus(wxFocusEvent& event) { event.Skip(); }
    virtual void OnGameSpeedText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExitButton(wxCommandEvent& event) { event.Skip(); }

private:
    wxPanel* BuildStartPage();
    wxPanel* BuildGamePage();
    wxPanel* BuildVolumePage();
    wxPanel* BuildInputPage();
    void ConnectEvents(bool connect);
};
