// The check that a downloaded patch may run on an installation that holds a
// release key: its statement must be signed by that key and must say exactly
// what the run is about to do (the game it applies to, the file it is, the
// version it records). Anything else and the patch doesn't run.
#pragma once

#include <cstdint>
#include <string>

class ReleaseKey;

// Which test a statement failed, for the player's line (`why` says it in
// detail for the log).
enum class StatementFault {
    kNone,
    kMissing,      // no statement came with the patch
    kKeyUnusable,  // the installation's key can check nothing
    kMalformed,    // not a signed statement
    kNotSigned,    // not signed by the release key
    kOtherGame,    // for another game than the installed one
    kOtherFile,    // for another file than the one downloaded
    kOtherSize,    // for a file of another size
    kOtherVersion, // for another version than the one offered
};

// What the run knows when the patch is about to run.
struct StatementExpectation {
    std::string gameMd5;         // the game executable's digest now
    std::string patchMd5;        // the version reply's digest, which the download matched
    std::uint64_t patchSize = 0; // the downloaded file's size
    std::string version;         // the version reply's version (UTF-8)
};

// True when `text` is a statement that `key` signed and whose every field
// matches `expected`. Otherwise false, with `why` saying which test failed
// first (the signature is tested before the fields, so a forged statement is
// reported as such whatever it says).
// `fault`, when given, receives which test failed (kNone when none did).
bool CheckPatchStatement(const std::string& text, const ReleaseKey& key,
                         const StatementExpectation& expected, std::string& why,
                         StatementFault* fault = nullptr);
