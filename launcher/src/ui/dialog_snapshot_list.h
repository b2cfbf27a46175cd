// The list of save data snapshots that "バックアップから復元" shows: one line
// per snapshot, newest first, the first one selected.
#pragma once

#include <vector>
#include <wx/string.h>
#include <wx/window.h>

// Shows the list modally over `parent`; false when the player cancelled,
// otherwise `chosen` is the index of the line picked.
bool ChooseSnapshotInList(wxWindow* parent, const std::vector<wxString>& entries, int& chosen);
