// An installation folder as the game's set-up leaves it, laid out by the tests
// themselves: "doc/cacert.pem", "updater.exe", "game/game.exe" and the
// machine-wide "Version". Header-only, for the window suites and the
// end-to-end suite alike. "game/game.exe" is a copy of the built game peer
// (tools/gamepeer), and "game/data/default/testword.bin" the peer's word
// dictionary built with it, so a suite that includes this header depends on
// the peer.
#pragma once

#include "platform/registry.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace sr_test {

inline constexpr char kGamePeerPath[] = SR_BINARY_DIR "/tools/gamepeer/gamepeer";
inline constexpr char kGamePeerWordsPath[] = SR_BINARY_DIR "/tools/gamepeer/testword.bin";

struct InstallPieces {
    bool caBundle = true; // doc/cacert.pem
    bool updater = true;  // updater.exe
    bool game = true;     // game/game.exe and game/data/default/testword.bin
    bool versionKey = true;
    bool versionValue = true; // "Version" below the key
};

// The updater stand-in only needs to exist; nothing here runs it.
inline void LayOutInstallation(const std::string& root, const InstallPieces& pieces = {},
                               const std::string& version = "1.2.3") {
    std::filesystem::create_directories(root + "/doc");
    if (pieces.caBundle) {
        WriteFile(root + "/doc/cacert.pem",
                  "-----BEGIN CERTIFICATE-----\nMA==\n-----END CERTIFICATE-----\n");
    }
    if (pieces.updater) {
        WriteFile(root + "/updater.exe", "#!/bin/sh\nexit 0\n");
    }
    if (pieces.game) {
        // Copied beside and renamed into place: a game still running from
        // an earlier start keeps its own file.
        std::filesystem::create_directories(root + "/game");
        std::filesystem::copy_file(kGamePeerPath, root + "/game/game.exe.part",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(root + "/game/game.exe.part", root + "/game/game.exe");
        std::filesystem::create_directories(root + "/game/data/default");
        std::filesystem::copy_file(kGamePeerWordsPath, root + "/game/data/default/testword.bin",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const platform::RegKey machine(platform::RegHive::kLocalMachine,
                                   "SOFTWARE\\Hollowpeak\\Stonereach\\");
    if (pieces.versionKey) {
        machine.Create();
        if (pieces.versionValue) {
            machine.SetText("Version", version);
        } else {
            machine.DeleteValue("Version");
        }
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(machine.FolderPath(), ignored);
    }
}

// Runs a scope in another working directory and goes back afterwards (the
// launcher's window moves into the game's folder while it is built).
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& folder)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

} // namespace sr_test
