// What a screen reader announces for the programs' windows: names given by
// hand, and which label names which control. The toolkit has no accessibility
// layer of its own on every system; platform/accessibility.h hands names and
// "labelled by" links to the system's. Everything here runs on the GUI thread.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

namespace sr {

// The name announced for `window`, set on its widget and on the inner widget
// that takes the focus (a text control's text view, a slider's scale). For a
// control whose own label is no name (an input field, a slider, a log).
void SetAccessibleName(wxWindow* window, const wxString& name);

// Links every label of `top`'s windows to the control it names, and only to
// that. The toolkit links each label to whatever window is created after it:
// a group box with a label of its own (a radio box) then labels the next
// group, and a status line labels the gauge or the button below it. Here a
// group box labels its first control, a radio box none (its frame carries its
// name), and a text labels the control that follows it in its parent, unless
// that is no input control (another label, a line, a picture, nothing). A
// linked control without a text of its own (a field, a slider) takes its
// label's text as its name. The links are kept: when the toolkit points a
// label elsewhere again (it does each time it rebuilds a Tab chain), the label
// goes back to its control. Call once the window's controls are all created,
// before naming controls by hand.
void LinkLabelsToTheirControls(wxWindow* top);

// From now on every message box is announced by its caption instead of its
// kind ("Warning", "Information"). Call once, after the toolkit has started.
void AnnounceMessageBoxesByCaption();

} // namespace sr
