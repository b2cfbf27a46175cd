#include "launcher/src/core/support/system_facts.h"

#include "common/crypt/crypt.h"
#include "common/installed_version.h"
#include "platform/own_program.h"
#include "platform/path.h"
#include "platform/system_facts.h"

#include <clocale>
#include <cstdlib>
#include <wx/version.h>

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return std::string(name) + ": " + (value ? value : "(unset)") + "\n";
}

} // namespace

std::string DescribeSystem() {
    std::string out = platform::DescribeOperatingSystem();
    for (const char* name :
         {"LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"}) {
        out += Environment(name);
    }
    // What the variables above select, and whether the system has it; the
    // process's own setting is put back.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = current ? current : "C";
    const char* selected = std::setlocale(LC_CTYPE, "");
    out += std::string("locale selected (LC_CTYPE): ") + (selected ? selected : "(not installed)") +
           "\n";
    std::setlocale(LC_CTYPE, before.c_str());
    // The bundle is made without opening a display, so the screen's size is
    // not known here; the session's kind above says which display it was.
    out += "screen: not read (no window is opened)\n";
    return out;
}

std::string DescribeVersions() {
    std::string out = std::string("launcher build: ") + __DATE__ + " " + __TIME__ + "\n";
    wxString md5;
    if (CalcFileMD5(platform::ToWx(platform::OwnProgramImage()), md5)) {
        out += "launcher executable MD5: " + md5.utf8_string() + "\n";
    }
    out += "toolkit: " + std::string(wxVERSION_NUM_DOT_STRING) + "\n";
    wxString version;
    out += "installed game Version: " +
           (ReadInstalledVersion(version) ? version.utf8_string() : std::string("(none)")) + "\n";
    return out;
}
