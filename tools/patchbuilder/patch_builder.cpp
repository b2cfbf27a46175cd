#include "tools/patchbuilder/patch_builder.h"

#include "platform/atomic_file.h"

#include <wx/base64.h>

namespace patchbuilder {

std::string GameExecutable(const std::string& version, const std::string& base) {
    if (!base.empty()) {
        return base + "\n# game version " + version + "\n";
    }
    return "#!/bin/sh\n"
           "# Stand-in for the game, version " +
           version +
           "\n"
           "echo \"game stand-in " +
           version +
           ": $*\"\n"
           "sleep 5\n";
}

std::string PatchProgram(PatchKind kind, const std::string& gameBytes) {
    switch (kind) {
    case PatchKind::kNothing:
        return "#!/bin/sh\n# A patch that changes nothing.\nexit 0\n";
    case PatchKind::kFail:
        return "#!/bin/sh\n# A patch that fails before it changes anything.\n"
               "echo 'patch failed' >&2\nexit 1\n";
    case PatchKind::kGame:
        break;
    }
    // Base64 keeps any bytes of the new executable intact inside the script.
    const std::string encoded = wxBase64Encode(gameBytes.data(), gameBytes.size()).ToStdString();
    std::string wrapped;
    for (std::size_t at = 0; at < encoded.size(); at += 76) {
        wrapped += encoded.substr(at, 76) + "\n";
    }
    return "#!/bin/sh\n"
           "# A patch: replaces game/game.exe (the installation is the working directory).\n"
           "set -e\n"
           "target=game/game.exe\n"
           "[ -f \"$target\" ] || { echo 'no game/game.exe here' >&2; exit 1; }\n"
           "next=\"$target.patch-$$\"\n"
           "base64 -d > \"$next\" <<'END_OF_GAME'\n" +
           wrapped +
           "END_OF_GAME\n"
           "chmod 755 \"$next\"\n"
           "mv -f \"$next\" \"$target\"\n";
}

bool WriteProgram(const std::string& path, const std::string& bytes, std::string& error) {
    return platform::WriteFileAtomically(path, bytes.data(), bytes.size(), 0755, &error);
}

} // namespace patchbuilder
