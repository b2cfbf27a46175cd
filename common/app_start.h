// What both programs' application objects do first: release-build behaviour
// of the toolkit, and one running copy per user.
#pragma once

#include <memory>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>
#include <wx/string.h>

namespace sr {

// No assertion dialogs for the player, status records pass while debug and
// trace records don't, and the system's language (quietly: one the system
// can't provide is no reason to bother anybody).
void UseReleaseBehaviour(wxLocale& locale);

// Before the program's first window: `windowClass` becomes the class of its
// windows (WM_CLASS, which desktops group windows and find launchers by) and
// the program's name for the libraries that name things after it; the
// application name, which names the folders and the store, stays as it is.
// Message boxes are from then on announced by their caption.
void PrepareWindows(wxApp& app, const char* windowClass);

// Labels a message box's buttons in Japanese (はい / いいえ / OK / キャンセル)
// whatever the system's language: the boxes' texts are Japanese, and the
// toolkit would otherwise label the buttons in the locale's language. Call
// before ShowModal.
void LabelButtonsInJapanese(wxMessageDialog& dialog);

// Takes the per-user instance lock `name` (kept in the user's private runtime
// folder, else the toolkit's default). When another copy holds it, shows
// "多重起動は出来ません" and returns null; otherwise the lock, held as long as
// the checker lives.
std::unique_ptr<wxSingleInstanceChecker> ClaimSingleInstance(const wxString& name);

} // namespace sr
