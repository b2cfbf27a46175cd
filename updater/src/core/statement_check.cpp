#include "updater/src/core/statement_check.h"

#include "updater/src/core/patch_statement.h"
#include "updater/src/core/release_key.h"

bool CheckPatchStatement(const std::string& text, const ReleaseKey& key,
                         const StatementExpectation& expected, std::string& why) {
    ReadStatement read;
    std::string error;
    if (!ReadSignedStatement(text, read, error)) {
        why = "the patch statement is malformed: " + error;
        return false;
    }
    if (!key.Verifies(read.body, read.signature)) {
        why = "the patch statement is not signed by the release key";
        return false;
    }
    const PatchStatement& s = read.statement;
    const auto differs = [&why](const char* field, const std::string& stated,
                                const std::string& actual) {
        why = std::string("the patch statement's ") + field + " " + stated + " != " + actual;
        return false;
    };
    if (s.fromMd5 != expected.gameMd5) {
        return differs("from-md5", s.fromMd5,
                       expected.gameMd5.empty() ? "(no game)" : expected.gameMd5);
    }
    if (s.patchMd5 != expected.patchMd5) {
        return differs("patch-md5", s.patchMd5, expected.patchMd5);
    }
    if (s.size != expected.patchSize) {
        return differs("size", std::to_string(s.size), std::to_string(expected.patchSize));
    }
    if (s.version != expected.version) {
        return differs("version", s.version, expected.version);
    }
    return true;
}
