// Secrets of the service: account passwords are kept only as salted, slow
// PBKDF2-HMAC-SHA256 digests, and session keys only as SHA-256 digests, so a
// copy of the store gives away neither.
#pragma once

#include <cstddef>
#include <string>

namespace refservice {

struct PasswordHash {
    std::string salt;   // random bytes, one salt per account
    std::string digest; // PBKDF2-HMAC-SHA256 output bytes
    int iterations = 0;
};

// Slow enough to make guessing expensive, fast enough for a sign-in.
constexpr int kPasswordIterations = 310000;

// A fresh salt and the digest of `password`. False when the random generator
// or the derivation fails.
bool MakePasswordHash(const std::string& password, PasswordHash& out,
                      int iterations = kPasswordIterations);

// Derives again with the stored salt and iterations and compares in constant time.
bool VerifyPassword(const std::string& password, const PasswordHash& stored);

// A new session key: `bytes` random bytes as lower-case hex. False when the
// random generator fails.
bool MakeSessionKey(std::string& key, std::size_t bytes = 32);

// What the store keeps of a session key.
std::string SessionKeyDigest(const std::string& key);

} // namespace refservice
