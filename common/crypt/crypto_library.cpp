/*
 * Opens libcrypto on first need and looks up every OpenSSL function the cipher and digest helpers
 * call into one table of pointers. LoadCryptoLibrary makes a single attempt and reports it.
 * ProgramCrypto makes the program's one load on its first call and publishes it through an atomic
 * pointer. LoadedCrypto reads that pointer without ever loading, so clean-up code can ask whether
 * the library is in use. The load object is allocated once and never freed.
 */
#include "common/crypt/crypto_library.h"

#include "platform/shared_library.h"

#include <atomic>

namespace sr {

const char kCryptoLibraryName[] = "libcrypto.so.3";

namespace {

// Null until ProgramCrypto's first call has finished. A failed load is stored here too, so readers
// must check its ok flag.
std::atomic<const CryptoLoad*> g_loaded{nullptr};

} // namespace

CryptoLoad LoadCryptoLibrary(const char* name) {
    return platform::LoadSharedLibrary<CryptoLibrary>(
        name, [](CryptoLibrary& t, const auto& resolve) {
            // The lookups are joined with &= rather than &&, so each one is still attempted after
            // an earlier one fails. The lambda returns true only when all eighteen resolve.
            bool ok = resolve("EVP_md5", t.md5);
            ok &= resolve("EVP_sha1", t.sha1);
            ok &= resolve("EVP_aes_256_cbc", t.aes_256_cbc);
            ok &= resolve("EVP_Digest", t.digest);
            ok &= resolve("EVP_MD_CTX_new", t.md_ctx_new);
            ok &= resolve("EVP_MD_CTX_free", t.md_ctx_free);
            ok &= resolve("EVP_DigestInit_ex", t.digest_init_ex);
            ok &= resolve("EVP_DigestUpdate", t.digest_update);
            ok &= resolve("EVP_DigestFinal_ex", t.digest_final_ex);
            ok &= resolve("EVP_BytesToKey", t.bytes_to_key);
            ok &= resolve("PKCS5_PBKDF2_HMAC", t.pbkdf2_hmac);
            ok &= resolve("EVP_CIPHER_CTX_new", t.cipher_ctx_new);
            ok &= resolve("EVP_CIPHER_CTX_free", t.cipher_ctx_free);
            ok &= resolve("EVP_CIPHER_CTX_reset", t.cipher_ctx_reset);
            ok &= resolve("EVP_CipherInit_ex", t.cipher_init_ex);
            ok &= resolve("EVP_CipherUpdate", t.cipher_update);
            ok &= resolve("EVP_CipherFinal_ex", t.cipher_final_ex);
            ok &= resolve("OPENSSL_thread_stop", t.thread_stop);
            return ok;
        });
}

const CryptoLoad& ProgramCrypto() {
    // Never destroyed: keys wiped and threads ended at exit still reach it,
    // whatever the order of the statics' ends.
    static const CryptoLoad* const loaded = [] {
        // A function-local static is initialized once even when threads race, so the library is
        // opened only once. The release store pairs with the acquire load in LoadedCrypto, so a
        // thread that sees the pointer also sees the filled table.
        const auto* load = new CryptoLoad(LoadCryptoLibrary(kCryptoLibraryName));
        g_loaded.store(load, std::memory_order_release);
        return load;
    }();
    return *loaded;
}

const CryptoLibrary* LoadedCrypto() {
    const CryptoLoad* load = g_loaded.load(std::memory_order_acquire);
    // A stored load whose lookups failed gives nullptr here, the same as no load at all.
    return load != nullptr && load->ok ? &load->table : nullptr;
}

} // namespace sr
