// patchbuilder: makes the patch programs and stand-in game executables of the
// demo and the tests.
//   patchbuilder game-exe VERSION OUT [BASE]   a game executable of VERSION
//   patchbuilder patch VERSION OUT [BASE]      a patch that writes that executable
// With BASE (a program file, e.g. the game peer) the executable is that
// program with a version trailer; without it, a small shell stand-in.
//   patchbuilder two-step VERSION OUT GO [BASE]
//                                       a patch that writes that executable in
//                                       two steps, waiting for the file GO
//   patchbuilder noop OUT               a patch that changes nothing
//   patchbuilder fail OUT               a patch that fails
// "game-exe", "patch" and "two-step" print the digest of the executable they stand for,
// for the reference service's add-patch --to-md5 and add-executable --md5.
#include "common/crypt/crypt.h"
#include "tools/patchbuilder/patch_builder.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <wx/init.h>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: patchbuilder game-exe VERSION OUT [BASE]\n"
                         "       patchbuilder patch VERSION OUT [BASE]\n"
                         "       patchbuilder two-step VERSION OUT GO [BASE]\n"
                         "       patchbuilder noop OUT\n"
                         "       patchbuilder fail OUT\n");
    return 2;
}

int Write(const std::string& path, const std::string& bytes) {
    std::string error;
    if (!patchbuilder::WriteProgram(path, bytes, error)) {
        std::fprintf(stderr, "patchbuilder: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// The whole of a base program; false with a message when it can't be read.
bool ReadProgram(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    if (!in || all.str().empty()) {
        std::fprintf(stderr, "patchbuilder: cannot read %s\n", path);
        return false;
    }
    bytes = all.str();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit; // the digest logs through the toolkit
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "noop" || command == "fail") && argc == 3) {
        return Write(argv[2], patchbuilder::PatchProgram(command == "noop"
                                                             ? patchbuilder::PatchKind::kNothing
                                                             : patchbuilder::PatchKind::kFail,
                                                         std::string()));
    }
    // The arguments before BASE.
    const int fixed = command == "two-step" ? 5 : 4;
    if ((command != "game-exe" && command != "patch" && command != "two-step") || argc < fixed ||
        argc > fixed + 1) {
        return Usage();
    }
    std::string base;
    if (argc == fixed + 1 && !ReadProgram(argv[fixed], base)) {
        return 1;
    }
    const std::string game = patchbuilder::GameExecutable(argv[2], base);
    std::string bytes = game;
    if (command == "patch") {
        bytes = patchbuilder::PatchProgram(patchbuilder::PatchKind::kGame, game);
    } else if (command == "two-step") {
        bytes = patchbuilder::TwoStepPatchProgram(game, argv[4]);
    }
    if (const int status = Write(argv[3], bytes); status != 0) {
        return status;
    }
    wxString digest;
    CalcMD5(game.data(), game.size(), digest);
    std::printf("%s\n", digest.utf8_string().c_str());
    return 0;
}
