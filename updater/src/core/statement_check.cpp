/*
 * Checks a patch's signed statement in a fixed order: parse, signature, then the game, patch
 * digest, size and version fields. It stops at the first failure and sets both `why` and the
 * fault.
 */
#include "updater/src/core/statement_check.h"

#include "updater/src/core/patch_statement.h"
#include "updater/src/core/release_key.h"

bool CheckPatchStatement(const std::string& text, const ReleaseKey& key,
                         const StatementExpectation& expected, std::string& why,
                         StatementFault* fault) {
    StatementFault ignored = StatementFault::kNone;
    // Without a caller's `fault`, results go to a local that is thrown away, so each step can set
    // `found` unconditionally.
    StatementFault& found = fault != nullptr ? *fault : ignored;
    found = StatementFault::kNone;
    ReadStatement read;
    std::string error;
    if (!ReadSignedStatement(text, read, error)) {
        why = "the patch statement is malformed: " + error;
        found = StatementFault::kMalformed;
        return false;
    }
    if (!key.Verifies(read.body, read.signature)) {
        why = "the patch statement is not signed by the release key";
        found = StatementFault::kNotSigned;
        return false;
    }
    const PatchStatement& s = read.statement;
    // Writes `why` as field, stated value and actual value, e.g. "the patch statement's size 1024
    // != 2048", then records the fault and returns false for the caller to pass on.
    const auto differs = [&why, &found](StatementFault which, const char* field,
                                        const std::string& stated, const std::string& actual) {
        why = std::string("the patch statement's ") + field + " " + stated + " != " + actual;
        found = which;
        return false;
    };
    if (s.fromMd5 != expected.gameMd5) {
        // An empty expected digest appears as "(no game)" in `why` only; the comparison itself
        // uses the empty string.
        return differs(StatementFault::kOtherGame, "from-md5", s.fromMd5,
                       expected.gameMd5.empty() ? "(no game)" : expected.gameMd5);
    }
    if (s.patchMd5 != expected.patchMd5) {
        return differs(StatementFault::kOtherFile, "patch-md5", s.patchMd5, expected.patchMd5);
    }
    if (s.size != expected.patchSize) {
        return differs(StatementFault::kOtherSize, "size", std::to_string(s.size),
                       std::to_string(expected.patchSize));
    }
    if (s.version != expected.version) {
        return differs(StatementFault::kOtherVersion, "version", s.version, expected.version);
    }
    return true;
}
