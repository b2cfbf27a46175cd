// Patch programs for the demo and the tests, and game executables for them to
// produce. A patch is a shell program that runs without arguments in the
// installation folder (the updater's working directory): one writes a new
// "game/game.exe", so the game moves to another version (another digest);
// one does so in two steps with a wait between them; one changes nothing;
// one fails. The game executables are stand-ins whose
// bytes name their version, so each version has a digest of its own.
#pragma once

#include <string>

namespace patchbuilder {

enum class PatchKind { kGame, kNothing, kFail };

// The bytes of a stand-in game executable of `version`. With `base` (the bytes
// of a real program, e.g. the game peer) the executable is that program with
// a version trailer appended: the loader ignores bytes after the ELF image, so
// it runs the same while each version has a digest of its own.
std::string GameExecutable(const std::string& version, const std::string& base = std::string());

// The bytes of a patch program. For kGame, `gameBytes` is what it writes to
// "game/game.exe" (atomically: a temporary file beside it, then a rename);
// the other kinds ignore it.
std::string PatchProgram(PatchKind kind, const std::string& gameBytes);

// The bytes of a patch that writes `gameBytes` to "game/game.exe" in two
// steps, in place: the first half, then, once the file `goFile` exists (or
// after 60 s), the rest. It creates "<goFile>.waiting" between the steps,
// so a test knows that the game is half-written and the patch waits.
std::string TwoStepPatchProgram(const std::string& gameBytes, const std::string& goFile);

// Writes `bytes` to `path` (replacing it atomically) with mode 0755. False
// with a reason on failure.
bool WriteProgram(const std::string& path, const std::string& bytes, std::string& error);

} // namespace patchbuilder
