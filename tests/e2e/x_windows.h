// The windows of other processes on the test's X display, through xdotool:
// found by their title, read, given the keyboard focus and typed into. Keys go
// through the XTEST extension to the focused window, as a player's would;
// events sent to a window directly are ignored by the toolkit.
#pragma once

#include <string>
#include <vector>

namespace sr_e2e {

// True when the display and xdotool are there. Opens a connection to the
// display that this process keeps until it ends: an X server with no client
// left resets itself, and a program that connects meanwhile (the next test's
// launcher) is refused. xvfb-run starts its server without -noreset.
bool DisplayUsable();

// Ids of the mapped windows whose title matches `titlePattern` (a POSIX
// extended regular expression), in xdotool's order.
std::vector<std::string> VisibleWindows(const std::string& titlePattern);
bool IsShown(const std::string& titlePattern);

// The title of a window; empty when it is gone.
std::string WindowTitle(const std::string& id);

// The titles of every mapped window that has one, for failure messages.
std::vector<std::string> VisibleTitles();

// Gives `id` the keyboard focus, then presses each key of `keys` (xdotool key
// names such as "Return", "Tab", "ctrl+a") in order. False when xdotool failed.
bool PressKeys(const std::string& id, const std::vector<std::string>& keys);

// Clicks the left button at (x, y) of the window `id` (window coordinates).
// False when xdotool failed.
bool ClickAt(const std::string& id, int x, int y);

// Gives `id` the keyboard focus and types `text` into its focused control.
bool TypeText(const std::string& id, const std::string& text);

// Asks the window to close, as its close box does: the window manager's
// WM_DELETE_WINDOW message, sent directly (the test display has no window
// manager). False when the message could not be sent.
bool CloseWindow(const std::string& id);

} // namespace sr_e2e
