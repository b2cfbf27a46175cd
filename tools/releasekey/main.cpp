// release-key: the publisher's key pair for signed patch statements.
//   release-key generate PRIVATE.pem PUBLIC.pem
//       makes an Ed25519 key pair; PRIVATE.pem is readable by its owner only
//       (0600), PUBLIC.pem goes into an installation as doc/release-key.pem.
//       Neither file may exist yet.
//   release-key sign PRIVATE.pem --from-md5 MD5 --patch FILE --version V OUT.sig
//       writes the signed statement of the patch FILE (its MD5 and size are
//       computed here), applied to the game executable with digest MD5, making
//       version V; served next to the patch as its URL plus ".sig".
// Exit status: 0 done, 1 failed (reason on stderr), 2 wrong command line.
#include "platform/atomic_file.h"
#include "updater/src/core/release_key.h"
#include "updater/src/core/statement_signing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: release-key generate PRIVATE.pem PUBLIC.pem\n"
                 "       release-key sign PRIVATE.pem --from-md5 MD5 --patch FILE --version V "
                 "OUT.sig\n");
    return 2;
}

int Failed(const std::string& why) {
    std::fprintf(stderr, "release-key: %s\n", why.c_str());
    return 1;
}

int Generate(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return Usage();
    }
    std::string error;
    if (!GenerateReleaseKeyPair(args[0], args[1], error)) {
        return Failed(error);
    }
    std::printf("key pair made: private %s (keep it outside every installation), public %s\n",
                args[0].c_str(), args[1].c_str());
    return 0;
}

int Sign(const std::vector<std::string>& args) {
    // PRIVATE.pem, three options with their values, OUT.sig.
    if (args.size() != 8) {
        return Usage();
    }
    std::string fromMd5;
    std::string patch;
    std::string version;
    for (std::size_t i = 1; i + 1 < args.size() - 1; i += 2) {
        std::string* into = args[i] == "--from-md5"  ? &fromMd5
                            : args[i] == "--patch"   ? &patch
                            : args[i] == "--version" ? &version
                                                     : nullptr;
        if (!into || !into->empty()) {
            return Usage();
        }
        *into = args[i + 1];
    }
    if (fromMd5.empty() || patch.empty() || version.empty()) {
        return Usage();
    }
    PatchStatement statement;
    statement.fromMd5 = fromMd5;
    std::transform(statement.fromMd5.begin(), statement.fromMd5.end(), statement.fromMd5.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    statement.version = version;
    std::string error;
    std::string text;
    if (!DescribePatchFile(patch, statement, error) ||
        !SignPatchStatement(args[0], statement, text, error)) {
        return Failed(error);
    }
    if (!platform::WriteFileAtomically(args.back(), text.data(), text.size(), 0644, &error)) {
        return Failed("cannot write " + args.back() + ": " + error);
    }
    std::printf("statement signed: %s (patch %s, %llu bytes, from %s to version %s)\n",
                args.back().c_str(), statement.patchMd5.c_str(),
                static_cast<unsigned long long>(statement.size), statement.fromMd5.c_str(),
                statement.version.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "generate") {
        return Generate(args);
    }
    if (command == "sign") {
        return Sign(args);
    }
    return Usage();
}
