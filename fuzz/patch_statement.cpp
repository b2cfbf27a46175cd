// The patch statement served next to a patch: the reader takes only the one
// canonical text of a statement, so whatever it accepts is written back byte
// for byte, and the bytes it hands to the signature check are exactly the
// statement's body.
#include "updater/src/core/patch_statement.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = sr_fuzz::Bytes(data, size);
    ReadStatement read;
    std::string error;
    if (!ReadSignedStatement(text, read, error)) {
        sr_fuzz::Require(!error.empty(), "a refused statement says why");
        return 0;
    }
    sr_fuzz::Require(text.size() <= kMaxStatementBytes, "no statement over its bound is taken");
    sr_fuzz::Require(read.signature.size() == kSignatureBytes, "the signature has 64 bytes");
    sr_fuzz::Require(read.body == StatementBody(read.statement),
                     "the signed bytes are the body of the fields read");
    sr_fuzz::Require(SignedStatementText(read.statement, read.signature) == text,
                     "an accepted statement is written back as it came");
    return 0;
}
