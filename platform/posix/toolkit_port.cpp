#include "platform/toolkit_port.h"

#include <gdk/gdk.h>
#include <glib.h>

namespace platform {

void SetWindowClass(const char* windowClass) {
    // GDK takes both parts of WM_CLASS from these as it creates a window.
    g_set_prgname(windowClass);
    gdk_set_program_class(windowClass);
}

std::string ProgramName() {
    const char* current = g_get_prgname();
    return current != nullptr ? current : "";
}

void SetProgramName(const std::string& name) {
    g_set_prgname(name.c_str());
}

} // namespace platform
