/*
 * Implements the SaveDataView side of the data management dialog. SaveDataFlow and LocalSaveMoves
 * call back into it to show messages, ask questions, wait behind progress, change the status lines
 * and enable buttons. Each button handler forwards to the flow or to the local moves, and the
 * handlers for reset, move and recover then ask the flow to refresh the local buttons. The
 * constructor finishes the layout before the flow is created and started, and the initial focus is
 * set only once the dialog is shown.
 */
#include "launcher/src/ui/dialog_save_data_manager_ex.h"

#include "common/app_start.h"
#include "common/screen_reader.h"
#include "common/worker/wait_behind_progress.h"
#include "launcher/src/ui/dialog_inheritsavedata.h"
#include "launcher/src/ui/dialog_local_move_save_data_ex.h"
#include "launcher/src/ui/dialog_snapshot_list.h"
#include "launcher/src/ui/escape_closes.h"
#include "launcher/src/ui/start_focus.h"

#include "launcher/src/ui/message_boxes.h"

#include <wx/msgdlg.h>

dialogSaveDataManagerEx::dialogSaveDataManagerEx(wxWindow* parent, const wxString& sessionKey,
                                                 const wxString& /*saveFolder*/,
                                                 const wxString& userName,
                                                 const SaveDataServices& services)
    : dialogSaveDataManager(parent), m_pollMs(services.timings.pollWaitMs), m_moves(*this) {
    // These are the two buttons the base hides. Once they are shown the column counts them, so the
    // dialog is refitted and then centred again at its new size.
    m_buttonMoveUser->Show();
    m_buttonRecover->Show();
    GetSizer()->Fit(this);
    Centre(wxBOTH);
    MakeEscapeClose(*this);
    // The status lines name no button: they have a panel of their own.
    sr::LinkLabelsToTheirControls(this);
    // The save folder is looked up afresh by the flow.
    m_flow = std::make_unique<SaveDataFlow>(*this, services, sessionKey, userName);
    // Start runs only after every control exists and is shown, so any view call it makes finds the
    // final layout.
    m_flow->Start();
    // always is true here, so the first focus goes to the safe button wherever the toolkit put it.
    FocusWhenShown(*this, [this] { FocusSafeButton(true); });
}

void dialogSaveDataManagerEx::FocusSafeButton(bool always) {
    // Return must never reset, move or replace save data: the dialog opens
    // on "閉じる", or, while the cloud status is asked for (when "閉じる" is
    // disabled), on the take-over, which only opens its own dialog.
    wxWindow* focus = FindFocus();
    // The take-over button never counts as the player's choice, because this method itself puts
    // the focus there while "閉じる" is disabled. For example, focus on the take-over followed by
    // "閉じる" being enabled moves the focus to "閉じる". Focus on the upload button stays where it is.
    // Focus that is in another window, or missing, is also moved.
    const bool playersChoice = focus != nullptr && focus != m_buttonTakeOver &&
                               wxGetTopLevelParent(focus) == this && focus->IsEnabled();
    if (playersChoice && !always) {
        return;
    }
    (m_buttonClose->IsEnabled() ? m_buttonClose : m_buttonTakeOver)->SetFocus();
}

// Members are destroyed in reverse order of declaration: m_moves, then m_flow, then the base
// class's windows. So the flow ends its jobs while the controls still exist.
dialogSaveDataManagerEx::~dialogSaveDataManagerEx() = default;

void dialogSaveDataManagerEx::ShowMessage(const wxString& caption, const wxString& message,
                                          Icon icon) {
    ShowMessageBox(this, caption, message, icon);
}

void dialogSaveDataManagerEx::ShowMessageWithCause(const wxString& caption, const wxString& message,
                                                   Icon icon, const wxString& cause) {
    ShowMessageBox(this, caption, message, icon, cause);
}

bool dialogSaveDataManagerEx::AskYesNo(const wxString& caption, const wxString& message) {
    return AskYesNoBox(this, caption, message);
}

bool dialogSaveDataManagerEx::AskOkCancel(const wxString& caption, const wxString& message) {
    // wxCANCEL_DEFAULT makes Return answer Cancel. Only an explicit OK returns true.
    wxMessageDialog question(this, message, caption,
                             wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_EXCLAMATION | wxCENTRE);
    sr::LabelButtonsInJapanese(question);
    return question.ShowModal() == wxID_OK;
}

bool dialogSaveDataManagerEx::AskSourceUserName(wxString& name) {
    dialogLocalMoveSaveDataEx dialog(this);
    // On any result other than wxID_OK, name is left untouched.
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    name = dialog.GetUserId();
    return true;
}

bool dialogSaveDataManagerEx::ChooseSnapshot(const std::vector<wxString>& entries, int& chosen) {
    return ChooseSnapshotInList(this, entries, chosen);
}

sr::WaitEnd dialogSaveDataManagerEx::RunWait(const sr::WaitOptions& wait,
                                             const std::function<bool()>& done) {
    // The poll interval comes from the services given to the constructor.
    return sr::WaitBehindProgress(this, wait, done, m_pollMs);
}

void dialogSaveDataManagerEx::SetStatusText(const wxString& text) {
    m_staticTextUpdated->SetLabel(text);
}

void dialogSaveDataManagerEx::SetStatusCause(const wxString& cause) {
    const bool shown = !cause.empty();
    // When both the label and the visibility already match, the call returns without refitting.
    // For example, an empty cause while the text is hidden and already empty changes nothing.
    if (m_staticTextCause->GetLabel() == cause && m_staticTextCause->IsShown() == shown) {
        return;
    }
    m_staticTextCause->SetLabel(cause);
    m_staticTextCause->Show(shown);
    // The dialog grows (or shrinks back) by the line, wide enough for it.
    GetSizer()->Fit(this);
}

void dialogSaveDataManagerEx::EnableButton(Button button, bool enable) {
    switch (button) {
    case Button::kUpload:
        m_buttonUpload->Enable(enable);
        break;
    case Button::kDownload:
        m_buttonDownload->Enable(enable);
        break;
    case Button::kReset:
        m_buttonReset->Enable(enable);
        break;
    case Button::kMove:
        m_buttonMoveUser->Enable(enable);
        break;
    case Button::kRecover:
        m_buttonRecover->Enable(enable);
        break;
    case Button::kClose:
        m_buttonClose->Enable(enable);
        // Only enabling "閉じる" moves the focus, and only off the take-over or off a control outside
        // this dialog.
        if (enable) {
            FocusSafeButton(false);
        }
        break;
    }
}

void dialogSaveDataManagerEx::OnPushUpload(wxCommandEvent&) {
    m_flow->PushUpload();
}

void dialogSaveDataManagerEx::OnPushDownload(wxCommandEvent&) {
    m_flow->PushDownload();
}

void dialogSaveDataManagerEx::OnPushReset(wxCommandEvent&) {
    m_moves.Reset();
    m_flow->RefreshLocalButtons();
}

void dialogSaveDataManagerEx::OnPushMove(wxCommandEvent&) {
    m_moves.Move();
    m_flow->RefreshLocalButtons();
}

void dialogSaveDataManagerEx::OnPushRecover(wxCommandEvent&) {
    m_moves.Recover();
    m_flow->RefreshLocalButtons();
}

void dialogSaveDataManagerEx::OnPushTakeOver(wxCommandEvent&) {
    // The take-over dialog is given the flow's current session key, save folder and user name. Its
    // result is not used.
    dialogInheritsavedata dialog(this, m_flow->SessionKey(), m_flow->SaveFolder(),
                                 m_flow->UserName());
    dialog.ShowModal();
}

void dialogSaveDataManagerEx::OnPushClose(wxCommandEvent&) {
    // Escape does not come here: it closes the dialog through the close request instead.
    EndModal(wxID_OK);
}

void dialogSaveDataManagerEx::OnPushRestoreSnapshot(wxCommandEvent&) {
    m_moves.RestoreSnapshot();
}
