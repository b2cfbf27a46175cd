// What the save data flows ask of the data management dialog. The dialog
// implements it with message boxes, its buttons and wait dialogs; the flow
// tests implement it with a script.
#pragma once

#include "common/worker/wait_view.h"
#include "launcher/src/core/launcher_view.h"

#include <vector>
#include <wx/string.h>

// What every save data window asks: messages, questions and waits (the waits
// of sr::WaitView, behind which the flows run their jobs).
class SaveDataPrompts : public sr::WaitView {
public:
    using Icon = LauncherView::Icon;

    // A modal message box with an OK button.
    virtual void ShowMessage(const wxString& caption, const wxString& message, Icon icon) = 0;
    // The same box with `cause` (why a network request failed, one line)
    // below the message as its secondary text; an empty cause shows the
    // message alone, and so does a view that has no room for it.
    virtual void ShowMessageWithCause(const wxString& caption, const wxString& message, Icon icon,
                                      const wxString& cause) {
        (void)cause;
        ShowMessage(caption, message, icon);
    }
    // A modal Yes/No question with the exclamation icon, No the default; true for Yes.
    virtual bool AskYesNo(const wxString& caption, const wxString& message) = 0;
};

class SaveDataView : public SaveDataPrompts {
public:
    enum class Button { kUpload, kDownload, kReset, kMove, kRecover, kClose };

    // A modal OK/Cancel question with the exclamation icon, Cancel the default; true for OK.
    virtual bool AskOkCancel(const wxString& caption, const wxString& message) = 0;
    // The move dialog: the name the player typed; false when they cancelled.
    virtual bool AskSourceUserName(wxString& name) = 0;
    // The snapshot list: `entries` newest first; false when the player
    // cancelled, otherwise `chosen` is the index of the one picked.
    virtual bool ChooseSnapshot(const std::vector<wxString>& entries, int& chosen) = 0;
    // The cloud status line.
    virtual void SetStatusText(const wxString& text) = 0;
    // The line below it that says why the status couldn't be had (one
    // line, as ShowMessageWithCause shows it); hidden when empty.
    virtual void SetStatusCause(const wxString& cause) = 0;
    virtual void EnableButton(Button button, bool enable) = 0;
};
