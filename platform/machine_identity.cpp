/*
 * Reports the host name and the login name through wxWidgets. Tests can replace the computer name
 * under a mutex, and an empty override falls back to the system's host name.
 */
#include "platform/machine_identity.h"

#include <mutex>
#include <wx/utils.h>

namespace platform {
namespace {

std::mutex g_lock;
wxString g_override;

}  // namespace

wxString ComputerName() {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_override.empty()) {
            return wxString(g_override.wc_str());
        }
    }
    return wxGetHostName();
}

wxString LoginName() { return wxGetUserId(); }

void OverrideComputerNameForTesting(const wxString& name) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_override = wxString(name.wc_str());
}

}  // namespace platform
