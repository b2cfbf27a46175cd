// Who and where we run: the computer's name (part of the registry pass phrase
// and of the sign-in request) and the login name (the single-instance lock).
#pragma once

#include <wx/string.h>

namespace platform {

// The computer's name; empty when the system can't tell it.
wxString ComputerName();

// The login name of the current user.
wxString LoginName();

// Tests simulate a renamed computer with this; an empty text ends the override.
void OverrideComputerNameForTesting(const wxString& name);

}  // namespace platform
