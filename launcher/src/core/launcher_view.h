// What the launcher's flows ask of the main window. The window implements it
// with message boxes, the sign-in dialog and wait dialogs; flow tests
// implement it with a script. The flows hold the rules (what is stored, what
// is asked, what comes next); the view only shows and asks.
//
// The waits come from sr::WaitView (RunWait): the flows run their jobs behind
// them with sr::RunBehindWait. A wait that ends as kViewGone means that the
// window went away meanwhile: a flow then calls nothing more of its view.
#pragma once

#include "common/worker/wait_view.h"

#include <wx/string.h>

class LauncherView : public sr::WaitView {
public:
    enum class Icon { kError, kWarning, kInformation, kQuestion };

    // What the player did in the sign-in dialog. `proceed` is false when they
    // chose offline or closed the dialog; the texts are then meaningless.
    struct SignInAnswer {
        bool proceed = false;
        bool remember = false;
        wxString email;
        wxString password;
    };

    // A modal message box with an OK button and this window as parent.
    virtual void ShowMessage(const wxString& caption, const wxString& message, Icon icon) = 0;
    // The same box with `cause` (why a network request failed, one line)
    // below the message as its secondary text; an empty cause shows the
    // message alone, and so does a view that has no room for it.
    virtual void ShowMessageWithCause(const wxString& caption, const wxString& message, Icon icon,
                                      const wxString& cause) {
        (void)cause;
        ShowMessage(caption, message, icon);
    }
    // A modal Yes/No question; true for Yes. `parented`: this window is the
    // parent (otherwise the box has none).
    virtual bool AskYesNo(const wxString& caption, const wxString& message, Icon icon,
                          bool parented) = 0;
    // The sign-in dialog, opened with the given texts.
    virtual SignInAnswer RunSignInDialog(const wxString& email, const wxString& password) = 0;

    // The signed-in or offline presentation.
    virtual void SetTitle(const wxString& title) = 0;
    virtual void SetSignInCaption(const wxString& caption) = 0;
    // The notice page from the service, or the local one when there is one
    // (otherwise the view keeps what it shows).
    virtual void ShowOnlineNotice() = 0;
    virtual void ShowLocalNotice() = 0;
    // Game start, game settings and data management need a user; exit and
    // sign-in are always enabled.
    virtual void EnableUserButtons(bool enable) = 0;
};
