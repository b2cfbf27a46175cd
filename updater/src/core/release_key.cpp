/*
 * Loads, creates and uses the Ed25519 release key through OpenSSL. PEM text comes from a
 * size-checked regular file into memory and becomes an EVP key through FromPublicPem or
 * FromPrivatePem. Take keeps that key only when it is Ed25519, and Verifies and Sign then run
 * one-shot EVP operations on it. GenerateReleaseKeyPair writes both halves through WriteNewFile
 * and removes what it made when a later step fails.
 */
#include "updater/src/core/release_key.h"

#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/folder_handle.h"

#include <cerrno>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// A PEM file of a key is a few hundred bytes; anything much larger is not one.
constexpr std::size_t kMaxPemBytes = 16 * 1024;

// Deleters, so that every BIO and digest context is freed on each early return.
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

Bio MemoryBio(const std::string& text) {
    // BIO_new_mem_buf reads straight from `text`'s bytes, so the string must outlive the BIO; each
    // caller here keeps it alive for the BIO's whole use.
    return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    // The pointer refers to the BIO's own memory, so the bytes are copied out before the BIO is
    // freed.
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

bool ReadPem(const std::string& path, std::string& pem, std::string& error) {
    platform::EntryInfo info;
    // Anything but a regular file, a missing path included, is refused here with this message.
    if (!platform::LookAt(path, info, true) || info.kind != platform::EntryKind::kFile) {
        error = path + " is not a regular file";
        return false;
    }
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (info.size > kMaxPemBytes || !platform::ReadWholeFile(path, pem)) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// Writes `text` to a file that must not exist yet, with `mode` from the start
// (so a private key is never readable by others, not even for a moment).
bool WriteNewFile(const std::string& path, const std::string& text, int mode, std::string& error) {
    platform::File file = platform::File::CreateNew(path, mode);
    if (!file.IsOpen()) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = file.SetPermissions(mode) && file.WriteAll(text.data(), text.size());
    // Sync and Close are still attempted after an earlier failure, because each is evaluated
    // before `&& ok`. The file is therefore closed before it is removed.
    ok = file.Sync() && ok;
    ok = file.Close() && ok;
    if (!ok) {
        error = "cannot write " + path;
        platform::RemoveFile(path);
    }
    return ok;
}

} // namespace

void ReleaseKey::Free::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

ReleaseKey::ReleaseKey() = default;
ReleaseKey::~ReleaseKey() = default;
ReleaseKey::ReleaseKey(ReleaseKey&&) noexcept = default;
ReleaseKey& ReleaseKey::operator=(ReleaseKey&&) noexcept = default;

bool ReleaseKey::Verifies(const std::string& message, const std::string& signature) const {
    MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 signs the message whole, so the init passes no digest; the result is true only when
    // every step returns 1.
    return m_key && ctx &&
           EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

std::string ReleaseKey::Sign(const std::string& message) const {
    MdCtx ctx(EVP_MD_CTX_new());
    std::size_t length = 0;
    // Called with a null buffer, EVP_DigestSign only reports the signature's length, which sizes
    // the buffer for the second call.
    if (!m_key || !ctx ||
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        return std::string();
    }
    std::string signature(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&signature[0]), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        return std::string();
    }
    // The second call may report a shorter length than the first, so the string is cut to it.
    signature.resize(length);
    return signature;
}

bool ReleaseKey::Take(evp_pkey_st* read, ReleaseKey& key, const char* what, std::string& error) {
    // The key is taken before the test, so a rejected or null read also empties `key` and drops
    // any key it held before.
    key.m_key.reset(read);
    if (!read || EVP_PKEY_get_id(read) != EVP_PKEY_ED25519) {
        key.m_key.reset();
        error = std::string("not ") + what + " in PEM form";
        return false;
    }
    return true;
}

bool ReleaseKey::FromPublicPem(const std::string& pem, ReleaseKey& key, std::string& error) {
    Bio bio = MemoryBio(pem);
    return Take(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, key,
                "an Ed25519 public key", error);
}

bool ReleaseKey::FromPrivatePem(const std::string& pem, ReleaseKey& key, std::string& error) {
    Bio bio = MemoryBio(pem);
    // No pass phrase is asked for: an encrypted key simply fails.
    pem_password_cb* noPrompt = [](char*, int, int, void*) { return 0; };
    return Take(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPrompt, nullptr) : nullptr, key,
                "an unencrypted Ed25519 private key", error);
}

KeyLoad LoadReleaseKey(const std::string& path, ReleaseKey& key, std::string& error) {
    platform::EntryInfo info;
    // Only a path that is plainly missing counts as absent. Any other lookup failure falls through
    // to ReadPem and ends as kUnusable.
    if (!platform::LookAt(path, info) && errno == ENOENT) {
        return KeyLoad::kAbsent;
    }
    std::string pem;
    if (!ReadPem(path, pem, error) || !ReleaseKey::FromPublicPem(pem, key, error)) {
        return KeyLoad::kUnusable;
    }
    return KeyLoad::kLoaded;
}

bool GenerateReleaseKeyPair(const std::string& privatePath, const std::string& publicPath,
                            std::string& error) {
    EVP_PKEY* made = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!made) {
        error = "the key pair could not be made";
        return false;
    }
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> pair(made, EVP_PKEY_free);
    Bio privateBio(BIO_new(BIO_s_mem()));
    Bio publicBio(BIO_new(BIO_s_mem()));
    if (!privateBio || !publicBio ||
        PEM_write_bio_PrivateKey(privateBio.get(), pair.get(), nullptr, nullptr, 0, nullptr,
                                 nullptr) != 1 ||
        PEM_write_bio_PUBKEY(publicBio.get(), pair.get()) != 1) {
        error = "the key pair could not be written as PEM";
        return false;
    }
    // The private half is written first. When the public half then fails, the private file is
    // removed, so a failure leaves neither file.
    if (!WriteNewFile(privatePath, BioText(privateBio.get()), 0600, error)) {
        return false;
    }
    if (!WriteNewFile(publicPath, BioText(publicBio.get()), 0644, error)) {
        platform::RemoveFile(privatePath);
        return false;
    }
    return true;
}

bool LoadPrivateReleaseKey(const std::string& path, ReleaseKey& key, std::string& error) {
    std::string pem;
    return ReadPem(path, pem, error) && ReleaseKey::FromPrivatePem(pem, key, error);
}
