// What the system's accessibility layer tells a screen reader about the
// programs' windows: a window's name, which label names which control, and
// the name of a message box. The choice of which label names which control is
// the caller's (common/screen_reader.h); this is where it reaches the system.
// Everything here runs on the GUI thread.
#pragma once

class wxString;
class wxWindow;

namespace platform {

// The name announced for `window` (not null), set on the window and on the
// inner part of it that takes the focus (a text control's text view, a
// slider's scale).
void SetAccessibleName(wxWindow* window, const wxString& name);

// True when `window` carries a label that the system links to a control: a
// text's own label, the caption of a group box or of a radio box.
bool HasLinkableLabel(wxWindow* window);

// Points the label of `labelWindow` (one with HasLinkableLabel) at `control`,
// or at nothing when it is null, and keeps it there: when the toolkit points
// the label elsewhere again (it does each time it rebuilds a Tab chain), the
// label goes back to its control, unless that control has gone.
void KeepLabelLinkedTo(wxWindow* labelWindow, wxWindow* control);

// From now on every message box is announced by its caption instead of its
// kind. Call once, after the toolkit has started.
void AnnounceMessageBoxesByCaption();

} // namespace platform
