// The one-shot "SkipUpdate" flag: the updater stores it when it hands back to
// the launcher after an update that was interrupted or changed nothing, so that
// this one start doesn't run the version check again (and loop back to the
// updater). Kept apart from the application object so it is tested without a
// display.
#pragma once

#include <functional>
#include <wx/string.h>

// The flag's meaning of a stored value: true only for a value that exists and
// is exactly "SkipUpdate" (case-sensitive).
bool IsSkipUpdateValue(bool found, const wxString& value);

// Reads the flag from the registry store and removes it, whatever it held, so
// it serves one start only. Call once per start, on the GUI thread.
bool TakeSkipUpdateFlag();

// How the start-up sequence takes the flag: asked once, when the sequence
// runs after the window is up (the store is enciphered, and reading it before
// the window would open the cipher library first).
using SkipUpdateTaker = std::function<bool()>;
