// The message boxes the launcher's windows show for their views.
#pragma once

#include "common/app_start.h"
#include "launcher/src/core/launcher_view.h"

#include <wx/msgdlg.h>

inline long MessageIconStyle(LauncherView::Icon icon) {
    switch (icon) {
    case LauncherView::Icon::kError:
        return wxICON_ERROR;
    case LauncherView::Icon::kWarning:
        return wxICON_EXCLAMATION;
    case LauncherView::Icon::kInformation:
        return wxICON_INFORMATION;
    case LauncherView::Icon::kQuestion:
        return wxICON_QUESTION;
    }
    return 0;
}

// A modal box with an OK button; `cause`, when given, stands below the
// message as the box's secondary text.
inline void ShowMessageBox(wxWindow* parent, const wxString& caption, const wxString& message,
                           LauncherView::Icon icon, const wxString& cause = wxString()) {
    wxMessageDialog dialog(parent, message, caption, wxOK | MessageIconStyle(icon));
    if (!cause.empty()) {
        dialog.SetExtendedMessage(cause);
    }
    sr::LabelButtonsInJapanese(dialog);
    dialog.ShowModal();
}

// A modal Yes/No question with the exclamation icon and No as the default.
inline bool AskYesNoBox(wxWindow* parent, const wxString& caption, const wxString& message) {
    wxMessageDialog question(parent, message, caption,
                             wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    sr::LabelButtonsInJapanese(question);
    return question.ShowModal() == wxID_YES;
}
