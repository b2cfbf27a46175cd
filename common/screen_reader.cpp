/*
 * Walks a window tree and ties each linkable label to the one control it names, through the
 * platform layer. LinkLabelsBelow visits every descendant depth first; for each label,
 * NamedControl picks the control by the label's kind: none for a radio box, the first input child
 * of a static box, and otherwise the next sibling when that is an input control. A named control
 * with no text of its own also takes the label's trimmed text as its accessible name.
 */
#include "common/screen_reader.h"

#include "platform/accessibility.h"

#include <wx/radiobox.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace sr {
namespace {

// A control that a label can name: one the player works with.
bool IsInputControl(const wxWindow* window) {
    // Only childless, focusable windows that are not static decorations count, so a composite
    // window with children never does.
    return window != nullptr && window->GetChildren().empty() && window->AcceptsFocus() &&
           !wxDynamicCast(window, wxStaticText) && !wxDynamicCast(window, wxStaticBox) &&
           !wxDynamicCast(window, wxStaticLine) && !wxDynamicCast(window, wxStaticBitmap);
}

wxWindow* FirstInputControl(const wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (IsInputControl(child)) {
            return child;
        }
    }
    return nullptr;
}

wxWindow* NextSibling(const wxWindow* window) {
    const wxWindow* parent = window->GetParent();
    if (parent == nullptr) {
        return nullptr;
    }
    const wxWindowList& siblings = parent->GetChildren();
    for (auto node = siblings.begin(); node != siblings.end(); ++node) {
        if (*node == window) {
            ++node;
            // Only the sibling directly after the label counts; the last child has none.
            return node == siblings.end() ? nullptr : *node;
        }
    }
    return nullptr;
}

// The control that `label` (a window with a linkable label) names, or null.
wxWindow* NamedControl(wxWindow* label) {
    if (wxDynamicCast(label, wxRadioBox)) {
        return nullptr;
    }
    if (wxDynamicCast(label, wxStaticBox)) {
        return FirstInputControl(label);
    }
    wxWindow* next = NextSibling(label);
    return IsInputControl(next) ? next : nullptr;
}

void LinkLabelsBelow(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (platform::HasLinkableLabel(child)) {
            wxWindow* control = NamedControl(child);
            // The control may be null here, when the label names nothing.
            platform::KeepLabelLinkedTo(child, control);
            // A control with no text of its own (a field, a slider) is
            // announced by its label's.
            if (control != nullptr && control->GetLabel().empty()) {
                SetAccessibleName(control, child->GetLabel().Strip(wxString::both));
            }
        }
        LinkLabelsBelow(child);
    }
}

} // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
    if (window == nullptr) {
        return;
    }
    platform::SetAccessibleName(window, name);
}

void LinkLabelsToTheirControls(wxWindow* top) {
    if (top == nullptr) {
        return;
    }
    LinkLabelsBelow(top);
}

void AnnounceMessageBoxesByCaption() {
    // The function-local flag makes repeated calls do nothing; it is unsynchronised, in keeping
    // with the GUI-thread-only rule.
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    platform::AnnounceMessageBoxesByCaption();
}

} // namespace sr
