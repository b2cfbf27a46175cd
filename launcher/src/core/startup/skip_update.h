// The one-shot "SkipUpdate" flag: the updater stores it when it hands back to
// the launcher after an update that was interrupted or changed nothing, so that
// this one start doesn't run the version check again (and loop back to the
// updater). Kept apart from the application object so it is tested without a
// display.
#pragma once

#include <wx/string.h>

// The flag's meaning of a stored value: true only for a value that exists and
// is exactly "SkipUpdate" (case-sensitive).
bool IsSkipUpdateValue(bool found, const wxString& value);

// Reads the flag from the registry store and removes it, whatever it held, so
// it serves one start only. Call once per start, on the GUI thread.
bool TakeSkipUpdateFlag();
