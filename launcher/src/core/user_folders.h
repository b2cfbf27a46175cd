// The per-user data folders, shared with the game, and the folder helpers that
// the save data operations use.
//
// Layout (all below the user's XDG folders, see platform/special_folders.h):
//   user data base   $XDG_DATA_HOME/Hollowpeak/Stonereach   (~/.local/share when unset)
//   local data base  $XDG_STATE_HOME/Hollowpeak/Stonereach  (~/.local/state when unset)
//   user folder      <user data base>/<user key>            "config.ini", "save/"
//   local folder     <local data base>/<user key>           "gamestatus.bin"
//   Anonymous        <user data base>/Anonymous             data of no user; never created here
//   backups          <user data base>/<name>_backup_<time>/ and <user data base>/anonymous_backup/
//
// The user key is the game's naming rule: MD5 of the name in the ANSI code
// page, over as many bytes as the name has characters. The game computes the
// same key, so the rule must not change, quirk included.
//
// The current user is the registry value "LastSignInUser", read afresh at every
// call: nothing here is cached, so a sign-in as another user takes effect at
// once. Paths use '/'; a path documented as a folder "ending in a separator"
// ends in '/'. The helpers keep no state. Those that read the current user
// use the registry store and so run on the GUI thread; the rest may run
// anywhere. The folder helpers (copy, delete, create) are in
// platform/folder_tree.h; the folders they create are private to the user.
#pragma once

#include <string>

#include <wx/datetime.h>
#include <wx/string.h>

// The two base folders, without a trailing separator.
wxString GetUserDataBaseFolder();
wxString GetLocalDataBaseFolder();

// The user key of a name (32 lower-case hex digits). False for an empty name
// and for a name the ANSI code page can't hold: such a name has no folder.
bool GetUserKey(const wxString& userName, wxString& key);

// The user folder of `userName` (no trailing separator); false when the name
// has no key.
bool GetUserFolder(const wxString& userName, wxString& path);

// The current user's user folder and local folder (no trailing separator);
// false when "LastSignInUser" is missing or empty or has no key.
bool GetLastUserFolder(wxString& path);
bool GetLastUserLocalFolder(wxString& path);

// The current user's save folder, ending in '/'. The result tells whether the
// folder exists; without a current user it is false and `path` is empty.
bool GetSaveFolder(wxString& path);

// Deletes the current user's save folder with everything in it. False without
// a current user, without a save folder, or when the deletion fails.
bool ResetSaveFolder();

// The Anonymous folder (no trailing separator). It always has a path; whether
// it exists is the caller's question.
wxString GetAnonymousFolder();

// The anonymous backup folder, ending in '/'; reused by every backup.
wxString GetAnonymousBackupFolder();

// Whether `name` can be one component of a folder name: not empty, no '\\',
// '/', ':' or NUL, and not "." or "..".
bool IsUsableFolderNameComponent(const wxString& name);

// The user backup folder for `userName` at local time `when`, ending in '/':
// <user data base>/<name>_backup_<YYYYmmddHHMMSS>/. False (no folder) when the
// name isn't usable as a folder name component.
bool GetUserBackupFolder(const wxString& userName, const wxDateTime& when, wxString& path);

// The file-system path of a folder the toolkit names, without trailing
// separators: the one spelling of a save folder that the save data code
// compares, joins and hands to platform/.
std::string FolderPath(const wxString& folder);
