// Escape acts as a dialog's close box: it asks the dialog to close (not
// forced), so the dialog's own close handling (a question, a veto) runs as it
// does for the window manager's close. Keys that a control of the dialog
// processes itself never get here.
#pragma once

#include <wx/dialog.h>
#include <wx/event.h>

inline void MakeEscapeClose(wxDialog& dialog) {
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
            dialog.Close(false);
            return;
        }
        event.Skip();
    });
}
