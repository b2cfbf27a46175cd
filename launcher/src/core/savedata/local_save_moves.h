// The local operations of the data management dialog, which never talk to the
// web service: reset the current user's save folder, make another user name's
// folder the current user's, and attach the data of no user ("Anonymous") to
// the current user. Each runs to its end on the GUI thread.
//
// Nothing here deletes a folder before a full copy of it sits in a backup
// folder, and a step that fails part way is reported: the player always
// learns where the old data is.
#pragma once

#include "launcher/src/core/savedata/save_data_view.h"

#include <functional>
#include <wx/datetime.h>

class LocalSaveMoves {
public:
    // `now` gives the local time that names a user backup folder.
    explicit LocalSaveMoves(
        SaveDataView& view, std::function<wxDateTime()> now = [] { return wxDateTime::Now(); });

    // Asks, deletes the current user's save folder, and tells how it went.
    void Reset();
    // Asks for another user name and moves that user's folder in place of the
    // current user's, after backing the current one up.
    void Move();
    // Moves the Anonymous folder in place of the current user's folder, after
    // backing both up.
    void Recover();
    // Lists the current user's save data snapshots, and puts the one the
    // player picks back in place of the save folder (which becomes a
    // snapshot itself) once they confirm.
    void RestoreSnapshot();

private:
    // The prompt loop of the move: the source name, or false when the player
    // cancelled.
    bool AskSourceName(const wxString& currentName, wxString& sourceName, wxString& sourceFolder);

    SaveDataView& m_view;
    std::function<wxDateTime()> m_now;
};
