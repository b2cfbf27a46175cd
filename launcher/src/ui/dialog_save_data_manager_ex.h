// The data management dialog: shows and asks for SaveDataFlow (cloud status,
// upload, download) and LocalSaveMoves (reset, move, recover), and opens the
// take-over dialog. The move and recover buttons are shown: the sign-in tells
// the player to use the move.
#pragma once

#include "launcher/src/core/savedata/local_save_moves.h"
#include "launcher/src/core/savedata/save_data_flow.h"
#include "launcher/src/core/savedata/save_data_view.h"
#include "launcher/src/ui/dialog_save_data_manager.h"

#include <memory>

class dialogSaveDataManagerEx : public dialogSaveDataManager, public SaveDataView {
public:
    // `sessionKey` is empty when offline. The list request starts at once.
    dialogSaveDataManagerEx(wxWindow* parent, const wxString& sessionKey,
                            const wxString& saveFolder, const wxString& userName,
                            const SaveDataServices& services = SaveDataServices());
    ~dialogSaveDataManagerEx() override;

    // --- SaveDataView (sr::WaitView) ---
    void ShowMessage(const wxString& caption, const wxString& message, Icon icon) override;
    void ShowMessageWithCause(const wxString& caption, const wxString& message, Icon icon,
                              const wxString& cause) override;
    bool AskYesNo(const wxString& caption, const wxString& message) override;
    bool AskOkCancel(const wxString& caption, const wxString& message) override;
    bool AskSourceUserName(wxString& name) override;
    bool ChooseSnapshot(const std::vector<wxString>& entries, int& chosen) override;
    sr::WaitEnd RunWait(const sr::WaitOptions& wait, const std::function<bool()>& done) override;
    void SetStatusText(const wxString& text) override;
    void SetStatusCause(const wxString& cause) override;
    void EnableButton(Button button, bool enable) override;

protected:
    void OnPushUpload(wxCommandEvent& event) override;
    void OnPushDownload(wxCommandEvent& event) override;
    void OnPushReset(wxCommandEvent& event) override;
    void OnPushMove(wxCommandEvent& event) override;
    void OnPushRecover(wxCommandEvent& event) override;
    void OnPushTakeOver(wxCommandEvent& event) override;
    void OnPushClose(wxCommandEvent& event) override;
    void OnPushRestoreSnapshot(wxCommandEvent& event) override;

private:
    // Gives the focus to "閉じる" (or, while that is disabled, to the
    // take-over); unless `always`, only when the player has not put it on
    // another enabled control.
    void FocusSafeButton(bool always);

    int m_pollMs;
    // Its destruction gives up the cloud jobs still running and waits until
    // they have ended, while the dialog's windows still exist.
    std::unique_ptr<SaveDataFlow> m_flow;
    LocalSaveMoves m_moves;
};
