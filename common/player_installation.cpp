/*
 * Makes a user's own copy of a shared installation and swaps it into place.
 * PreparePlayerInstallation first removes leftover temporary folders from an interrupted run, then
 * compares the shared marker's text with the version the copy recorded, returning at once when
 * they match. Otherwise Fill builds a new folder under a random name beside the target (copied
 * trees, symbolic links, then the version file and a flush), and two renames put it in place.
 * PlayerInstallationFolder and PlayerMachineRegistryRoot only derive paths and touch nothing on
 * disk.
 */
#include "common/player_installation.h"

#include "platform/atomic_file.h"
#include "platform/special_folders.h"
#include "platform/tree_copy.h"

#include <filesystem>
#include <random>
#include <system_error>
#include <wx/log.h>

namespace fs = std::filesystem;

namespace sr {
namespace {

constexpr char kSharedVersionFile[] = "shared-version";
// Entries of the shared installation that the player's gets a copy of: the
// ones an update writes.
constexpr const char* kCopied[] = {"game", "registry"};
// Entries that mean nothing in the player's installation: the marker, and the
// shared installation's entry for an elevated update.
constexpr const char* kLeftOut[] = {kSharedInstallationMarker, "update-installation"};
// The names of unfinished work beside the player's installation.
constexpr char kNewPrefix[] = ".installation-new-";
constexpr char kOldPrefix[] = ".installation-old-";

// Exact, case-sensitive match against a fixed list; the array size is deduced, so the lists need
// no terminator.
template <std::size_t N> bool OneOf(const std::string& name, const char* const (&names)[N]) {
    for (const char* candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

// A missing or unreadable file reads as empty text, so a copy without its version file still
// counts as ready when the shared marker is also unreadable.
std::string ReadText(const fs::path& file) {
    std::string text;
    return platform::ReadWholeFile(file, text) ? text : std::string();
}

// A fresh name beside `own` that nothing uses yet.
fs::path BesideName(const fs::path& own, const char* prefix) {
    // Eight characters from 36 give about 2.8e12 names; the loop retries until symlink_status
    // finds nothing at the candidate, checking a link itself rather than its target.
    std::random_device random;
    const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (;;) {
        std::string name = prefix;
        for (int i = 0; i < 8; ++i) {
            name += letters[random() % (sizeof(letters) - 1)];
        }
        const fs::path candidate = own.parent_path() / name;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error))) {
            return candidate;
        }
    }
}

void RemoveLeftovers(const fs::path& own) {
    std::error_code error;
    // Every entry beside the installation whose name starts with either prefix is removed,
    // whatever made it; a listing error just ends the loop, and failed removals are ignored.
    for (fs::directory_iterator it(own.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kNewPrefix, 0) == 0 || name.rfind(kOldPrefix, 0) == 0) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
            wxLogStatus("removed the unfinished installation \"%s\"", it->path().string());
        }
    }
}

// Fills the new installation `made` from `shared`.
bool Fill(const fs::path& shared, const fs::path& made, const std::string& version,
          std::string& why) {
    std::error_code error;
    fs::create_directory(made, error);
    if (error) {
        why = "can't make " + made.string() + ": " + error.message();
        return false;
    }
    // The loop stops at the first listing error, which is reported after it.
    for (fs::directory_iterator it(shared, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (OneOf(name, kLeftOut)) {
            continue;
        }
        if (OneOf(name, kCopied)) {
            if (!platform::CopyTreeDurably(it->path(), made / name, why)) {
                return false;
            }
            continue;
        }
        // Absolute link targets keep pointing into the shared installation wherever the new folder
        // is later renamed to.
        fs::create_symlink(fs::absolute(it->path()), made / name, error);
        if (error) {
            why = "can't link " + name + ": " + error.message();
            return false;
        }
    }
    if (error) {
        why = "can't read " + shared.string() + ": " + error.message();
        return false;
    }
    // The version file is written only after every entry, so a folder holding it was filled
    // completely.
    if (!platform::WriteFileAtomically(made / kSharedVersionFile, version.data(), version.size(),
                                       0644, &why)) {
        return false;
    }
    // Flushing the folder puts its entries on disk before the rename makes it the installation.
    if (!platform::FlushToDisk(made)) {
        why = "can't flush " + made.string();
        return false;
    }
    return true;
}

} // namespace

// A folder that can't be examined counts as not shared.
bool IsSharedInstallation(const std::string& folder) {
    std::error_code error;
    return !folder.empty() &&
           fs::is_regular_file(fs::path(folder) / kSharedInstallationMarker, error);
}

std::string PlayerInstallationFolder() {
    const platform::Path data = platform::GetAppFolder(platform::SpecialFolder::kUserData);
    // A relative or empty data folder gives empty text, which PlayerMachineRegistryRoot passes on
    // and PreparePlayerInstallation rejects.
    return data.is_absolute() ? (data / "installation").string() : std::string();
}

std::string PlayerMachineRegistryRoot(const std::string& programFolder) {
    if (!IsSharedInstallation(programFolder)) {
        return std::string();
    }
    const std::string own = PlayerInstallationFolder();
    return own.empty() ? std::string() : own + "/registry";
}

PlayerInstallation PreparePlayerInstallation(const std::string& shared, const std::string& own,
                                             std::string& why) {
    const fs::path ownPath(own);
    const std::string version = ReadText(fs::path(shared) / kSharedInstallationMarker);
    std::error_code error;
    // Only the parent is made, with mode 0700; the installation folder itself appears only through
    // the rename.
    if (own.empty() || !platform::MakeFolders(ownPath.parent_path(), 0700)) {
        why = "no folder for the player's installation \"" + own + "\"";
        return PlayerInstallation::kFailed;
    }
    RemoveLeftovers(ownPath);
    // symlink_status means a symbolic link in the installation's place doesn't count as an
    // installation.
    const bool there = fs::is_directory(fs::symlink_status(ownPath, error));
    if (there && ReadText(ownPath / kSharedVersionFile) == version) {
        return PlayerInstallation::kReady;
    }

    const fs::path made = BesideName(ownPath, kNewPrefix);
    // Removing the half-filled folder on failure leaves the current installation untouched.
    if (!Fill(shared, made, version, why)) {
        fs::remove_all(made, error);
        return PlayerInstallation::kFailed;
    }
    // The earlier installation steps aside only now that its successor is
    // complete; a crash between the two renames leaves none, and the next
    // start makes it again.
    const fs::path old = BesideName(ownPath, kOldPrefix);
    if (there) {
        fs::rename(ownPath, old, error);
        if (error) {
            why = "can't move " + own + " aside: " + error.message();
            fs::remove_all(made, error);
            return PlayerInstallation::kFailed;
        }
    }
    fs::rename(made, ownPath, error);
    if (error) {
        why = "can't put the new installation in place: " + error.message();
        std::error_code ignored;
        if (there) {
            // Puts the earlier installation back, so this failure leaves it as it was.
            fs::rename(old, ownPath, ignored);
        }
        fs::remove_all(made, ignored);
        return PlayerInstallation::kFailed;
    }
    // Flushing the parent records both renames; its result is not checked.
    platform::FlushToDisk(ownPath.parent_path());
    if (there) {
        // A failed removal leaves a folder with the old prefix, which RemoveLeftovers clears on
        // the next call.
        fs::remove_all(old, error);
    }
    return there ? PlayerInstallation::kRemade : PlayerInstallation::kMade;
}

} // namespace sr
