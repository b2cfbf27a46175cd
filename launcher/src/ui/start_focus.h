// Where the keyboard focus starts in a window.
#pragma once

#include <functional>
#include <wx/event.h>
#include <wx/window.h>

// Runs `focus` each time `window` is shown, once the toolkit has put its own
// first focus (the window's first control, whatever that does) in place.
inline void FocusWhenShown(wxWindow& window, std::function<void()> focus) {
    window.Bind(wxEVT_SHOW, [&window, focus](wxShowEvent& event) {
        if (event.IsShown()) {
            window.CallAfter(focus);
        }
        event.Skip();
    });
}
