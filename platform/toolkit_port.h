// What the programs tell the toolkit's port of this system about themselves:
// the class of their windows and the name that the port's libraries name
// things after (folders of the web view's engine, say).
#pragma once

#include <string>

namespace platform {

// Before the program's first window: `windowClass` becomes the class of its
// windows (WM_CLASS on X, which desktops group windows and find launchers by)
// and the program's name for the port's libraries.
void SetWindowClass(const char* windowClass);

// The program's name for the port's libraries; empty when it has none.
std::string ProgramName();
// Sets that name; libraries read it as they make something named after it.
void SetProgramName(const std::string& name);

} // namespace platform
