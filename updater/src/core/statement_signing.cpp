/*
 * Prepares and signs a patch statement on the publisher's side. DescribePatchFile streams the
 * patch through MD5 to fill its digest and size. SignPatchStatement then builds the statement
 * body, signs it with the private release key and wraps body and signature into the statement
 * text.
 */
#include "updater/src/core/statement_signing.h"

#include "updater/src/core/release_key.h"

#include <cstdio>
#include <memory>
#include <openssl/evp.h>

bool DescribePatchFile(const std::string& patchPath, PatchStatement& statement,
                       std::string& error) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(patchPath.c_str(), "rb"),
                                                         std::fclose);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!file || !ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        error = "cannot read " + patchPath;
        return false;
    }
    std::uint64_t size = 0;
    char buffer[64 * 1024];
    // Reads 64 KiB at a time. A short read ends the loop, whether at end of file or on an error,
    // and ferror below tells the two apart.
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        if (got > 0 && EVP_DigestUpdate(ctx.get(), buffer, got) != 1) {
            break;
        }
        size += got;
        if (got < sizeof buffer) {
            break;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (std::ferror(file.get()) || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        error = "cannot read " + patchPath;
        return false;
    }
    static const char kHex[] = "0123456789abcdef";
    statement.patchMd5.clear();
    // Each digest byte becomes two lower-case hex digits, high nibble first, e.g. 0xA3 gives "a3";
    // MD5's 16 bytes give 32 digits.
    for (unsigned int i = 0; i < length; ++i) {
        statement.patchMd5 += kHex[digest[i] >> 4];
        statement.patchMd5 += kHex[digest[i] & 15];
    }
    statement.size = size;
    return true;
}

bool SignPatchStatement(const std::string& privateKeyPath, const PatchStatement& statement,
                        std::string& text, std::string& error) {
    ReleaseKey key;
    if (!LoadPrivateReleaseKey(privateKeyPath, key, error)) {
        return false;
    }
    const std::string body = StatementBody(statement);
    // An empty body means a field is out of its form, as the message lists.
    if (body.empty()) {
        error = "a digest is not 32 lower-case hexadecimal digits, or the version is empty, "
                "longer than 64 bytes or holds a comma or a control character";
        return false;
    }
    text = SignedStatementText(statement, key.Sign(body));
    if (text.empty()) {
        error = "the statement could not be signed";
        return false;
    }
    return true;
}
