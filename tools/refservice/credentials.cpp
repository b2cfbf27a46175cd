/*
 * Turns passwords into salted PBKDF2-HMAC-SHA256 digests and checks them against stored ones, and
 * makes random session keys as lower-case hex together with the SHA-256 hex digest kept in their
 * place. Derive is the single derivation step that MakePasswordHash and VerifyPassword share, so a
 * stored hash can only verify while both use its hash function and 32-byte output. All randomness
 * comes from OpenSSL's RAND_bytes.
 */
#include "tools/refservice/credentials.h"

#include "tools/refservice/wire_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>

namespace refservice {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kDigestBytes = 32;

bool Derive(const std::string& password, const std::string& salt, int iterations,
            std::string& out) {
    // A PasswordHash left at its default of 0 iterations is refused here, so it can never verify
    // any password.
    if (iterations < 1) {
        return false;
    }
    unsigned char digest[kDigestBytes];
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(sizeof digest), digest) != 1) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    // Wipes the stack copy once the bytes are in `out`, so the derived key is not left behind in
    // freed stack memory.
    OPENSSL_cleanse(digest, sizeof digest);
    return true;
}

} // namespace

bool MakePasswordHash(const std::string& password, PasswordHash& out, int iterations) {
    unsigned char salt[kSaltBytes];
    if (RAND_bytes(salt, static_cast<int>(sizeof salt)) != 1) {
        return false;
    }
    // Filled in a local and moved into `out` only on success, so any failure leaves the caller's
    // `out` as it was.
    PasswordHash hash;
    hash.salt.assign(reinterpret_cast<const char*>(salt), sizeof salt);
    hash.iterations = iterations;
    if (!Derive(password, hash.salt, iterations, hash.digest)) {
        return false;
    }
    out = std::move(hash);
    return true;
}

bool VerifyPassword(const std::string& password, const PasswordHash& stored) {
    std::string digest;
    // The length check guards CRYPTO_memcmp, which reads exactly `digest.size()` bytes of both; a
    // stored digest of 31 bytes fails here instead.
    if (!Derive(password, stored.salt, stored.iterations, digest) ||
        digest.size() != stored.digest.size()) {
        return false;
    }
    return CRYPTO_memcmp(digest.data(), stored.digest.data(), digest.size()) == 0;
}

bool MakeSessionKey(std::string& key, std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        return false;
    }
    // Hex doubles the length: the default 32 random bytes give a 64-character key.
    key = LowerHex(random.data(), random.size());
    return true;
}

std::string SessionKeyDigest(const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        // Failure yields an empty string rather than a partial digest.
        return std::string();
    }
    // SHA-256 sets `length` to 32, so the stored form is 64 hex characters.
    return LowerHex(digest, length);
}

} // namespace refservice
