#include "common/crypt/crypt.h"

#include "common/crypt/crypto_library.h"
#include "common/settings.h"
#include "platform/codepage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string.h>
#include <vector>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

constexpr int kRounds = 2048;
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kIvBytes = 16;
constexpr std::size_t kBlockBytes = 16;
// Large enough that a digest of a big file costs few system calls.
constexpr std::size_t kFileChunk = 64 * 1024;

// EVP calls want a non-null pointer even for zero bytes.
const unsigned char kNoBytes[1] = {0};

using Bytes = std::vector<unsigned char>;

enum class Kdf { BytesToKeyMd5, Pbkdf2Sha1 };

// Only a context the library made is ever freed, so the library is open.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { sr::ProgramCrypto().table.cipher_ctx_free(ctx); }
};

// Key and IV of one call; wiped when the call ends, whatever its outcome.
struct KeyMaterial {
    unsigned char key[kKeyBytes];
    unsigned char iv[kIvBytes];
    ~KeyMaterial() { explicit_bzero(this, sizeof *this); }
};

// A status line attributed to the public operation the caller used (not to the
// helper that noticed the failure), built only when status lines are wanted.
void LogFailure(const char* operation, int line, const char* text) {
    if (!wxLog::IsLevelEnabled(wxLOG_Status, wxLOG_COMPONENT)) {
        return;
    }
    wxLogger(wxLOG_Status, __FILE__, line, operation, wxLOG_COMPONENT).Log("%s", text);
}

// The library's functions, opened on the first call; nullptr, with a status
// line for `operation`, when it can't be opened.
const sr::CryptoLibrary* Crypto(const char* operation, int line) {
    const sr::CryptoLoad& load = sr::ProgramCrypto();
    if (!load.ok) {
        LogFailure(operation, line, ("libcrypto can't be used: " + load.error + "\n").c_str());
        return nullptr;
    }
    return &load.table;
}

const unsigned char* BytesOf(const void* data) {
    return data ? static_cast<const unsigned char*>(data) : kNoBytes;
}

bool DeriveKeyNow(const sr::CryptoLibrary& crypto, Kdf kdf, const std::string& passPhrase,
                  KeyMaterial& out) {
    const std::string& salt = sr::Settings::Get().cipherSalt;
    // EVP_BytesToKey reads exactly 8 salt bytes; a salt of another size would
    // silently derive a different key from what every other program uses.
    if (salt.size() != 8) {
        return false;
    }
    const auto* saltBytes = reinterpret_cast<const unsigned char*>(salt.data());
    const unsigned char* pass = BytesOf(passPhrase.data());
    if (passPhrase.size() > INT_MAX) {
        return false;
    }
    const int passLen = static_cast<int>(passPhrase.size());
    switch (kdf) {
    case Kdf::BytesToKeyMd5:
        return crypto.bytes_to_key(crypto.aes_256_cbc(), crypto.md5(), saltBytes, pass, passLen,
                                   kRounds, out.key, out.iv) >= 1;
    case Kdf::Pbkdf2Sha1:
        return crypto.pbkdf2_hmac(reinterpret_cast<const char*>(pass), passLen, saltBytes,
                                  static_cast<int>(salt.size()), kRounds, crypto.sha1(),
                                  static_cast<int>(kKeyBytes), out.key) == 1 &&
               crypto.digest(pass, passPhrase.size(), out.iv, nullptr, crypto.md5(), nullptr) == 1;
    }
    return false;
}

// The keys derived so far in this process. The same few pass phrases (the
// registry store's, the remembered password's, the dictionary's, ...) come
// back on every call, and each derivation costs thousands of digest rounds:
// the registry store alone reads several values at every start. Bounded, so
// that pass phrases from outside can't make it grow.
class DerivedKeys {
public:
    bool Get(const sr::CryptoLibrary& crypto, Kdf kdf, const std::string& passPhrase,
             KeyMaterial& out) {
        const std::string& salt = sr::Settings::Get().cipherSalt;
        const Entry probe{kdf, passPhrase, salt, {}};
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (const Entry& entry : m_entries) {
                if (entry.kdf == kdf && entry.passPhrase == passPhrase && entry.salt == salt) {
                    CopyKeys(entry.keys, out);
                    return true;
                }
            }
        }
        if (!DeriveKeyNow(crypto, kdf, passPhrase, out)) {
            return false;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_entries.size() >= kMaxEntries) {
            m_entries.clear();
        }
        m_entries.push_back(probe);
        CopyKeys(out, m_entries.back().keys);
        return true;
    }

private:
    static void CopyKeys(const KeyMaterial& from, KeyMaterial& to) {
        std::copy(std::begin(from.key), std::end(from.key), std::begin(to.key));
        std::copy(std::begin(from.iv), std::end(from.iv), std::begin(to.iv));
    }

    static constexpr std::size_t kMaxEntries = 16;
    struct Entry {
        Kdf kdf;
        std::string passPhrase;
        std::string salt; // a test may change the setting
        KeyMaterial keys;
    };
    std::mutex m_lock;
    std::vector<Entry> m_entries;
};

bool DeriveKey(const sr::CryptoLibrary& crypto, Kdf kdf, const std::string& passPhrase,
               KeyMaterial& out) {
    static DerivedKeys keys;
    return keys.Get(crypto, kdf, passPhrase, out);
}

// Encrypts or decrypts `size` bytes in one pass. `out` is written only when
// every step succeeds; each failing step logs its own line.
bool RunCipher(const char* operation, Kdf kdf, bool encrypt, const void* data, std::size_t size,
               const std::string& passPhrase, Bytes& out) {
    const sr::CryptoLibrary* crypto = Crypto(operation, __LINE__);
    if (crypto == nullptr) {
        return false;
    }
    const std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(crypto->cipher_ctx_new());
    KeyMaterial keys;
    if (!DeriveKey(*crypto, kdf, passPhrase, keys)) {
        LogFailure(operation, __LINE__, "EVP_BytesToKey: failure\n");
        return false;
    }
    if (!ctx || crypto->cipher_init_ex(ctx.get(), crypto->aes_256_cbc(), nullptr, keys.key, keys.iv,
                                       encrypt ? 1 : 0) != 1) {
        LogFailure(operation, __LINE__, "EVP_CipherInit: failure\n");
        return false;
    }
    // Room for the input plus padding: one block at most, two to be safe.
    if (size > static_cast<std::size_t>(INT_MAX) - 2 * kBlockBytes) {
        LogFailure(operation, __LINE__, "EVP_CipherUpdate: failure\n");
        return false;
    }
    Bytes result(size + 2 * kBlockBytes);
    int updated = 0;
    if (crypto->cipher_update(ctx.get(), result.data(), &updated, BytesOf(data),
                              static_cast<int>(size)) != 1) {
        LogFailure(operation, __LINE__, "EVP_CipherUpdate: failure\n");
        return false;
    }
    int finished = 0;
    if (crypto->cipher_final_ex(ctx.get(), result.data() + updated, &finished) != 1) {
        LogFailure(operation, __LINE__, "EVP_CipherFinal: failure\n");
        return false;
    }
    if (crypto->cipher_ctx_reset(ctx.get()) != 1) {
        LogFailure(operation, __LINE__, "EVP_CIPHER_CTX_cleanup: failure\n");
        return false;
    }
    result.resize(static_cast<std::size_t>(updated) + static_cast<std::size_t>(finished));
    out.swap(result);
    return true;
}

// The buffer operations: the result replaces the buffer's data only on success.
bool CipherIntoBuffer(const char* operation, Kdf kdf, bool encrypt, const void* data,
                      std::size_t size, const std::string& passPhrase, wxMemoryBuffer& out) {
    Bytes result;
    if (!RunCipher(operation, kdf, encrypt, data, size, passPhrase, result)) {
        return false;
    }
    void* dest = out.GetWriteBuf(result.size());
    if (!result.empty()) {
        std::memcpy(dest, result.data(), result.size());
    }
    out.UngetWriteBuf(result.size());
    return true;
}

wxString HexText(const unsigned char* bytes, std::size_t size, const char* digits) {
    wxString text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

const char kUpperHex[] = "0123456789ABCDEF";
const char kLowerHex[] = "0123456789abcdef";

// One hex digit as the stored passwords have always been read: letters from 'A'
// up count from 10, everything else from '0', modulo 16. Lower-case letters thus
// read like upper-case ones; other characters give some value, never a failure.
unsigned char Nibble(wxUniChar c) {
    const long long code = static_cast<long long>(c.GetValue());
    const long long value = code >= 'A' ? code - 'A' + 10 : code - '0';
    return static_cast<unsigned char>(value & 0x0F);
}

} // namespace

bool CryptPBKDF1(const wxMemoryBuffer& in, wxMemoryBuffer& out, const std::string& passPhrase) {
    return CipherIntoBuffer("CryptPBKDF1", Kdf::BytesToKeyMd5, true, in.GetData(), in.GetDataLen(),
                            passPhrase, out);
}

bool DecryptPBKDF1(const wxMemoryBuffer& in, wxMemoryBuffer& out, const std::string& passPhrase) {
    return CipherIntoBuffer("DecryptPBKDF1", Kdf::BytesToKeyMd5, false, in.GetData(),
                            in.GetDataLen(), passPhrase, out);
}

bool CryptPBKDF1(const wxString& in, wxString& out, const std::string& passPhrase) {
    std::string latin1;
    latin1.reserve(in.length());
    for (const wxUniChar c : in) {
        if (c.GetValue() > 0xFF) {
            LogFailure("CryptPBKDF1", __LINE__, "CryptPBKDF1: text outside ISO 8859-1\n");
            return false;
        }
        latin1 += static_cast<char>(c.GetValue());
    }
    Bytes result;
    if (!RunCipher("CryptPBKDF1", Kdf::BytesToKeyMd5, true, latin1.data(), latin1.size(),
                   passPhrase, result)) {
        return false;
    }
    out = HexText(result.data(), result.size(), kUpperHex);
    return true;
}

bool DecryptPBKDF1(const wxString& in, wxString& out, const std::string& passPhrase) {
    // An odd last digit stands alone as the high nibble; the low one is 0.
    const std::size_t length = in.length();
    Bytes cipher((length + 1) / 2);
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        const unsigned char high = Nibble(in[2 * i]);
        const unsigned char low = 2 * i + 1 < length ? Nibble(in[2 * i + 1]) : 0;
        cipher[i] = static_cast<unsigned char>(high << 4 | low);
    }
    Bytes plain;
    if (!RunCipher("DecryptPBKDF1", Kdf::BytesToKeyMd5, false, cipher.data(), cipher.size(),
                   passPhrase, plain)) {
        return false;
    }
    // The text ends at the first zero byte, as the game's C strings do.
    const std::string narrow(reinterpret_cast<const char*>(plain.data()),
                             strnlen(reinterpret_cast<const char*>(plain.data()), plain.size()));
    wxString text;
    if (!platform::TextFromAnsi(narrow, text)) {
        LogFailure("DecryptPBKDF1", __LINE__,
                   "DecryptPBKDF1: plaintext not valid in the ANSI code page\n");
        return false;
    }
    out = text;
    return true;
}

bool CryptPBKDF2(const void* data, std::size_t size, wxMemoryBuffer& out,
                 const std::string& passPhrase) {
    return CipherIntoBuffer("CryptPBKDF2", Kdf::Pbkdf2Sha1, true, data, size, passPhrase, out);
}

bool DecryptPBKDF2(const void* data, std::size_t size, wxMemoryBuffer& out,
                   const std::string& passPhrase) {
    return CipherIntoBuffer("DecryptPBKDF2", Kdf::Pbkdf2Sha1, false, data, size, passPhrase, out);
}

bool CalcMD5(const void* data, std::size_t size, wxString& out) {
    out.clear();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    const sr::CryptoLibrary* crypto = Crypto("CalcMD5", __LINE__);
    if (crypto == nullptr ||
        crypto->digest(BytesOf(data), size, digest, &digestLen, crypto->md5(), nullptr) != 1) {
        LogFailure("CalcMD5", __LINE__, "CalcMD5: MD5 not available\n");
        return false;
    }
    out = HexText(digest, digestLen, kLowerHex);
    return true;
}

// A context exists only when the library is open: the methods below use it
// through ProgramCrypto() without another check.
Md5Stream::Md5Stream() : m_ctx(nullptr) {
    const sr::CryptoLibrary* crypto = Crypto("Md5Stream", __LINE__);
    if (crypto == nullptr) {
        return;
    }
    EVP_MD_CTX* ctx = crypto->md_ctx_new();
    if (ctx != nullptr && crypto->digest_init_ex(ctx, crypto->md5(), nullptr) != 1) {
        crypto->md_ctx_free(ctx);
        ctx = nullptr;
    }
    m_ctx = ctx;
}

Md5Stream::~Md5Stream() {
    if (m_ctx != nullptr) {
        sr::ProgramCrypto().table.md_ctx_free(static_cast<EVP_MD_CTX*>(m_ctx));
    }
}

void Md5Stream::Update(const void* data, std::size_t size) {
    auto* ctx = static_cast<EVP_MD_CTX*>(m_ctx);
    const sr::CryptoLibrary& crypto = sr::ProgramCrypto().table;
    if (ctx != nullptr && crypto.digest_update(ctx, data, size) != 1) {
        crypto.md_ctx_free(ctx);
        m_ctx = nullptr;
    }
}

bool Md5Stream::Finish(wxString& out) {
    out.clear();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    auto* ctx = static_cast<EVP_MD_CTX*>(m_ctx);
    if (ctx == nullptr || sr::ProgramCrypto().table.digest_final_ex(ctx, digest, &digestLen) != 1) {
        LogFailure("Md5Stream", __LINE__, "Md5Stream: digest failed\n");
        return false;
    }
    out = HexText(digest, digestLen, kLowerHex);
    return true;
}

bool CalcFileMD5(const wxString& path, wxString& out) {
    out.clear();
    if (!wxFileName::FileExists(path)) {
        return false;
    }
    // A file that can't be opened or read to its end has no digest: reporting
    // the digest of the bytes read so far would pass it off as another file.
    std::ifstream file(static_cast<const char*>(path.fn_str()), std::ios::binary);
    if (!file.is_open()) {
        LogFailure("CalcFileMD5", __LINE__, "CalcFileMD5: can't open the file\n");
        return false;
    }
    Md5Stream digest;
    std::vector<char> chunk(kFileChunk);
    while (file) {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::streamsize got = file.gcount();
        if (got > 0) {
            digest.Update(chunk.data(), static_cast<std::size_t>(got));
        }
    }
    if (file.bad()) {
        LogFailure("CalcFileMD5", __LINE__, "CalcFileMD5: can't read the file\n");
        return false;
    }
    return digest.Finish(out);
}
