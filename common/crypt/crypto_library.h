// OpenSSL's libcrypto, opened the first time a digest or a cipher is needed
// rather than when the program starts: loading and relocating it costs every
// start about 2 MiB and several milliseconds, and a start needs neither before
// its window shows. The functions the cipher and digest helpers use are looked
// up once into a table; OpenSSL's headers give their types and constants only.
//
// Workers digest and decipher too: the load happens once, whichever thread
// comes first, and the table stays until the program ends (the library is
// never closed). A program that links libcrypto itself (the updater) gets
// that same copy.
#pragma once

#include "platform/shared_library.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace sr {

struct CryptoLibrary {
    decltype(&EVP_md5) md5;
    decltype(&EVP_sha1) sha1;
    decltype(&EVP_aes_256_cbc) aes_256_cbc;
    decltype(&EVP_Digest) digest;
    decltype(&EVP_MD_CTX_new) md_ctx_new;
    decltype(&EVP_MD_CTX_free) md_ctx_free;
    decltype(&EVP_DigestInit_ex) digest_init_ex;
    decltype(&EVP_DigestUpdate) digest_update;
    decltype(&EVP_DigestFinal_ex) digest_final_ex;
    decltype(&EVP_BytesToKey) bytes_to_key;
    decltype(&PKCS5_PBKDF2_HMAC) pbkdf2_hmac;
    decltype(&EVP_CIPHER_CTX_new) cipher_ctx_new;
    decltype(&EVP_CIPHER_CTX_free) cipher_ctx_free;
    decltype(&EVP_CIPHER_CTX_reset) cipher_ctx_reset;
    decltype(&EVP_CipherInit_ex) cipher_init_ex;
    decltype(&EVP_CipherUpdate) cipher_update;
    decltype(&EVP_CipherFinal_ex) cipher_final_ex;
    decltype(&OPENSSL_thread_stop) thread_stop;
};

// The shared object opened: OpenSSL 3's run-time name.
extern const char kCryptoLibraryName[];

// One attempt to open `name` and look the functions up.
using CryptoLoad = platform::SharedLibraryLoad<CryptoLibrary>;
CryptoLoad LoadCryptoLibrary(const char* name);

// The program's load of kCryptoLibraryName, made by the first caller on any
// thread and kept (a failure too: the library isn't looked for again).
const CryptoLoad& ProgramCrypto();

// The table once ProgramCrypto has loaded the library; nullptr before that or
// after a failed load. Never loads it: for clean-ups that only matter when the
// library was used.
const CryptoLibrary* LoadedCrypto();

} // namespace sr
