/*
 * Drives the windows of other processes on the test display by running xdotool, and uses Xlib only
 * to keep one display connection open and to send the close request. Each helper builds an xdotool
 * argument list, runs it through RunProgram, and turns the exit code or output into a bool, a list
 * or a string. The key and text helpers start with FocusThen, so focusing and input happen in one
 * xdotool run.
 */
#include "tests/e2e/x_windows.h"

#include "tests/e2e/child_process.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <sstream>

namespace sr_e2e {
namespace {

// Drops empty lines, so "123\n456\n" gives two ids and an empty output gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// "windowfocus --sync" waits until the X server has moved the focus, so the
// keys that follow reach this window and not the one before.
std::vector<std::string> FocusThen(const std::string& id) {
    return {"xdotool", "windowfocus", "--sync", id};
}

} // namespace

bool DisplayUsable() {
    // Never closed: the connection goes with the process.
    static Display* const kept = XOpenDisplay(nullptr);
    // The static connection is opened only on the first call. Later calls only check that xdotool
    // still runs.
    return kept != nullptr && RunProgram({"xdotool", "version"}).exitCode == 0;
}

std::vector<std::string> VisibleWindows(const std::string& titlePattern) {
    // Exit code 1 means "none found": an empty list either way.
    return Lines(RunProgram({"xdotool", "search", "--onlyvisible", "--name", titlePattern}).out);
}

bool IsShown(const std::string& titlePattern) {
    return !VisibleWindows(titlePattern).empty();
}

std::string WindowTitle(const std::string& id) {
    const ProgramResult result = RunProgram({"xdotool", "getwindowname", id});
    if (result.exitCode != 0) {
        return std::string();
    }
    std::string title = result.out;
    // Drops one trailing newline so the title can be compared with the exact window name.
    if (!title.empty() && title.back() == '\n') {
        title.pop_back();
    }
    return title;
}

std::vector<std::string> VisibleTitles() {
    std::vector<std::string> titles;
    // The pattern "." matches any title of at least one character, so windows without a title are
    // left out.
    for (const std::string& id : VisibleWindows(".")) {
        titles.push_back(WindowTitle(id));
    }
    return titles;
}

bool PressKeys(const std::string& id, const std::vector<std::string>& keys) {
    std::vector<std::string> command = FocusThen(id);
    command.push_back("key");
    command.push_back("--delay");
    command.push_back("50");
    // Keys come after "--delay 50", so they are pressed 50 ms apart in the given order.
    command.insert(command.end(), keys.begin(), keys.end());
    return RunProgram(command).exitCode == 0;
}

bool TypeText(const std::string& id, const std::string& text) {
    std::vector<std::string> command = FocusThen(id);
    command.insert(command.end(), {"type", "--delay", "30", text});
    return RunProgram(command).exitCode == 0;
}

bool ClickAt(const std::string& id, int x, int y) {
    return RunProgram({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y),
                       "click", "1"})
               .exitCode == 0;
}

bool CloseWindow(const std::string& id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    // Ids are in the decimal form that xdotool search prints.
    const Window window = std::strtoul(id.c_str(), nullptr, 10);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    // XSync makes the server receive the event before the connection closes. The result only
    // reports XSendEvent's status, not whether the window closed.
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

} // namespace sr_e2e
