// What the save data windows tell the player when a write into the save
// folder found the disk full: the save data wasn't written (nothing is wrong
// with the data itself), and a cause line naming the folder.
#pragma once

#include "common/http/failure_cause.h"

#include <wx/string.h>

// The message text of such a failure.
inline wxString SaveDataNotWrittenText() {
    return wxString::FromUTF8("セーブデータを書き込めませんでした。");
}

// The cause line for the save folder `saveFolder` (a trailing '/' is not shown).
inline wxString SaveFolderDiskFullCause(const wxString& saveFolder) {
    wxString folder = saveFolder;
    while (folder.length() > 1 && folder.EndsWith("/")) {
        folder.RemoveLast();
    }
    return sr::http::DiskFullCauseLine(folder);
}
