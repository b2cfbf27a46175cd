// The signed statement that goes with a patch: which game it applies to,
// which file it is, and what it makes of the game. The release tools write it,
// the reference service serves it next to the patch (the patch's URL plus
// ".sig"), and the updater reads it before it runs the patch. One text format,
// lines ending in "\n", in this order and nothing else:
//
//   stonereach-patch-statement 1
//   from-md5 <the game executable's MD5 before the patch, 32 lower-case hex>
//   patch-md5 <the patch file's MD5, 32 lower-case hex>
//   size <the patch file's size in bytes, decimal, no leading zeros>
//   version <the version the patch produces, 1-64 bytes of UTF-8, no control
//            characters and no commas>
//   signature <Ed25519 signature, standard base64 with padding (88 characters)>
//
// The signature covers every byte before the "signature" line (the first five
// lines with their line ends). The whole text is at most kMaxStatementBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kMaxStatementBytes = 4096;
constexpr std::size_t kSignatureBytes = 64; // Ed25519

struct PatchStatement {
    std::string fromMd5;
    std::string patchMd5;
    std::uint64_t size = 0;
    std::string version;
};

// The signed part of the statement. Empty when a field is out of its form.
std::string StatementBody(const PatchStatement& statement);

// The whole statement: the body and the signature line. Empty when a field is
// out of its form or the signature is not kSignatureBytes long.
std::string SignedStatementText(const PatchStatement& statement, const std::string& signature);

// A statement as the reader found it: the fields, the exact bytes that the
// signature covers, and the signature's bytes.
struct ReadStatement {
    PatchStatement statement;
    std::string body;
    std::string signature;
};

// Reads a whole statement. False, with `error` saying what is wrong, for
// anything outside the format above (also a text over kMaxStatementBytes);
// `out` is then unspecified.
bool ReadSignedStatement(const std::string& text, ReadStatement& out, std::string& error);
