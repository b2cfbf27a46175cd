/*
 * Derives each user's folders from a key, which is the MD5 digest of the user's name in the ANSI
 * code page. Each folder is a base folder with the key appended. The current user is the store's
 * "LastSignInUser" value, and every GetLast... function fails when that value is missing or empty.
 */
#include "launcher/src/core/user_folders.h"

#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "platform/codepage.h"
#include "platform/folder_tree.h"
#include "platform/path.h"
#include "platform/special_folders.h"

#include <algorithm>
#include <string>
#include <wx/filename.h>

namespace {

wxString AppFolder(platform::SpecialFolder which) {
    return platform::ToWx(platform::GetAppFolder(which));
}

bool ReadCurrentUser(wxString& name) {
    // An empty stored name counts as no current user.
    return ReadRegValue("LastSignInUser", name) && !name.empty();
}

} // namespace

wxString GetUserDataBaseFolder() {
    return AppFolder(platform::SpecialFolder::kUserData);
}

wxString GetLocalDataBaseFolder() {
    return AppFolder(platform::SpecialFolder::kLocalData);
}

bool GetUserKey(const wxString& userName, wxString& key) {
    std::string bytes;
    if (userName.empty() || !platform::AnsiFromText(userName, bytes)) {
        return false;
    }
    // The digest covers as many bytes as the name has characters, not the
    // whole converted text: the game names its folders so, and both must
    // agree. A code-page character is at least one byte, so this never reads
    // past the text.
    const std::size_t n = std::min(bytes.size(), userName.length());
    return CalcMD5(bytes.data(), n, key);
}

bool GetUserFolder(const wxString& userName, wxString& path) {
    wxString key;
    if (!GetUserKey(userName, key)) {
        return false;
    }
    path =
        platform::ToWx(platform::PathFromWx(GetUserDataBaseFolder()) / platform::PathFromWx(key));
    return true;
}

bool GetLastUserFolder(wxString& path) {
    wxString name;
    return ReadCurrentUser(name) && GetUserFolder(name, path);
}

bool GetLastUserLocalFolder(wxString& path) {
    wxString name;
    wxString key;
    if (!ReadCurrentUser(name) || !GetUserKey(name, key)) {
        return false;
    }
    path =
        platform::ToWx(platform::PathFromWx(GetLocalDataBaseFolder()) / platform::PathFromWx(key));
    return true;
}

bool GetSaveFolder(wxString& path) {
    wxString userFolder;
    if (!GetLastUserFolder(userFolder)) {
        path.clear();
        return false;
    }
    // The path is set even when the folder doesn't exist and false is returned; it is cleared only
    // when there is no current user.
    path = userFolder + "/save/";
    return wxFileName::DirExists(path);
}

bool ResetSaveFolder() {
    wxString saveFolder;
    // Deletes only a save folder that exists; false when there is none or the deletion fails.
    return GetSaveFolder(saveFolder) && platform::DeleteFolder(platform::PathFromWx(saveFolder));
}

wxString GetAnonymousFolder() {
    return GetUserDataBaseFolder() + "/Anonymous";
}

wxString GetAnonymousBackupFolder() {
    return GetUserDataBaseFolder() + "/anonymous_backup/";
}

bool IsUsableFolderNameComponent(const wxString& name) {
    // "." and ".." would name the base folder or its parent instead of a new folder.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (const wxUniChar c : name) {
        // Separators, ':' and NUL are rejected, so the name stays a single path component.
        if (c == '\\' || c == '/' || c == ':' || c == '\0') {
            return false;
        }
    }
    return true;
}

bool GetUserBackupFolder(const wxString& userName, const wxDateTime& when, wxString& path) {
    // An invalid date is rejected, since Format would otherwise put nonsense into the name.
    if (!IsUsableFolderNameComponent(userName) || !when.IsValid()) {
        return false;
    }
    // Named as a folder, with its separator at the end.
    path = platform::ToWx(
        platform::PathFromWx(GetUserDataBaseFolder()) /
        platform::PathFromWx(userName + "_backup_" + when.Format("%Y%m%d%H%M%S")) / "");
    return true;
}

std::string FolderPath(const wxString& folder) {
    // Trailing separators are dropped, so ".../save/" and ".../save" give the same text.
    return platform::WithoutTrailingSeparators(platform::PathFromWx(folder)).string();
}
