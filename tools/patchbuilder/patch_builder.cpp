#include "tools/patchbuilder/patch_builder.h"

#include "platform/atomic_file.h"

#include <wx/base64.h>

namespace patchbuilder {
namespace {

// The bytes as lines of Base64, which keeps any bytes intact inside a script.
std::string Base64Lines(const std::string& bytes) {
    const std::string encoded = wxBase64Encode(bytes.data(), bytes.size()).ToStdString();
    std::string wrapped;
    // Lines of at most 76 characters; e.g. 100 bytes encode to 136 characters, written as a line
    // of 76 and one of 60, each ending in a newline.
    for (std::size_t at = 0; at < encoded.size(); at += 76) {
        wrapped += encoded.substr(at, 76) + "\n";
    }
    return wrapped;
}

// `text` as one word of the shell, whatever it holds.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // A single quote closes the quoted word, adds an escaped quote and reopens it: it's
        // becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

std::string GameExecutable(const std::string& version, const std::string& base) {
    if (!base.empty()) {
        // Appending keeps the base bytes in front while each version still yields different bytes
        // and so its own digest.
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
    // The quoted delimiter stops the shell expanding the Base64; the temporary name carries the
    // shell's process id, and mv within game/ replaces the target in one rename.
    return "#!/bin/sh\n"
           "# A patch: replaces game/game.exe (the installation is the working directory).\n"
           "set -e\n"
           "target=game/game.exe\n"
           "[ -f \"$target\" ] || { echo 'no game/game.exe here' >&2; exit 1; }\n"
           "next=\"$target.patch-$$\"\n"
           "base64 -d > \"$next\" <<'END_OF_GAME'\n" +
           Base64Lines(gameBytes) +
           "END_OF_GAME\n"
           "chmod 755 \"$next\"\n"
           "mv -f \"$next\" \"$target\"\n";
}

std::string TwoStepPatchProgram(const std::string& gameBytes, const std::string& goFile) {
    // Integer half: 11 bytes give 5, so head writes bytes 1 to 5 and tail -c +6 appends bytes 6 to
    // 11.
    const std::string half = std::to_string(gameBytes.size() / 2);
    // Polls every 0.1 s for at most 600 tries, about 60 s, then appends the rest whether or not
    // the go file appeared; the target is written in place, so it stays half-written during the
    // wait.
    return "#!/bin/sh\n"
           "# A patch in two steps: half of game/game.exe, a wait, the rest.\n"
           "set -e\n"
           "target=game/game.exe\n"
           "go=" +
           ShellQuoted(goFile) +
           "\n"
           "[ -f \"$target\" ] || { echo 'no game/game.exe here' >&2; exit 1; }\n"
           "next=\"$target.patch-$$\"\n"
           "base64 -d > \"$next\" <<'END_OF_GAME'\n" +
           Base64Lines(gameBytes) +
           "END_OF_GAME\n"
           "head -c " +
           half +
           " \"$next\" > \"$target\"\n"
           "touch \"$go.waiting\"\n"
           "tries=0\n"
           "while [ ! -f \"$go\" ] && [ $tries -lt 600 ]; do sleep 0.1; tries=$((tries + 1)); "
           "done\n"
           "tail -c +$((" +
           half +
           " + 1)) \"$next\" >> \"$target\"\n"
           "rm -f \"$next\"\n"
           "chmod 755 \"$target\"\n";
}

bool WriteProgram(const std::string& path, const std::string& bytes, std::string& error) {
    return platform::WriteFileAtomically(path, bytes.data(), bytes.size(), 0755, &error);
}

} // namespace patchbuilder
