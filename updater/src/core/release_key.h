// The release key that signs patch statements: an Ed25519 key pair in PEM
// files. The installation holds the public half ("doc/release-key.pem");
// whoever publishes patches keeps the private half, never inside an
// installation. Signing and checking go through OpenSSL's EVP interface
// (one-shot EVP_DigestSign / EVP_DigestVerify, no digest of their own).
#pragma once

#include <memory>
#include <string>

struct evp_pkey_st;

class ReleaseKey {
public:
    ReleaseKey();
    ~ReleaseKey();
    ReleaseKey(ReleaseKey&&) noexcept;
    ReleaseKey& operator=(ReleaseKey&&) noexcept;

    // Whether a key is loaded.
    explicit operator bool() const { return m_key != nullptr; }

    // Whether `signature` is this key's Ed25519 signature of `message`. False
    // without a key.
    bool Verifies(const std::string& message, const std::string& signature) const;

    // The signature of `message`; empty without a private key or on failure.
    std::string Sign(const std::string& message) const;

    // A public key in PEM form ("PUBLIC KEY"); false (with `error`) for
    // anything else, an Ed25519 key of another kind included.
    static bool FromPublicPem(const std::string& pem, ReleaseKey& key, std::string& error);
    // A private key in PEM form (unencrypted PKCS#8), Ed25519 only.
    static bool FromPrivatePem(const std::string& pem, ReleaseKey& key, std::string& error);

private:
    // Keeps `read` in `key` when it is an Ed25519 key; frees it otherwise.
    static bool Take(evp_pkey_st* read, ReleaseKey& key, const char* what, std::string& error);

    struct Free {
        void operator()(evp_pkey_st* key) const;
    };
    std::unique_ptr<evp_pkey_st, Free> m_key;
};

// How the installation stands about its release key.
enum class KeyLoad {
    kAbsent,   // no file at the path: patches run unsigned
    kLoaded,   // a public Ed25519 key: every patch must come with its statement
    kUnusable, // something is there but can't be read as such a key: nothing runs
};

// Loads the public key at `path`. `error` says why for kUnusable.
KeyLoad LoadReleaseKey(const std::string& path, ReleaseKey& key, std::string& error);

// Makes a new key pair and writes it: the private half readable by its owner
// only (0600), the public half 0644. Neither file may exist yet. False (with
// `error`) on any failure; nothing is left behind then.
bool GenerateReleaseKeyPair(const std::string& privatePath, const std::string& publicPath,
                            std::string& error);

// Reads the private key at `path`.
bool LoadPrivateReleaseKey(const std::string& path, ReleaseKey& key, std::string& error);
