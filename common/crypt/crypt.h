// Cipher and digest helpers shared by both programs: AES-256-CBC under a pass
// phrase that the caller supplies, with one of two key derivations, and MD5
// digests written as 32 lower-case hex digits. No state, no windows, no
// exceptions: each call reports success in its result and logs a failure at
// status level. Outputs are written only on success.
#pragma once

#include <cstddef>
#include <string>
#include <wx/buffer.h>
#include <wx/string.h>

// Variant 1: key and IV from EVP_BytesToKey (MD5, fixed salt, 2048 rounds).
bool CryptPBKDF1(const wxMemoryBuffer& in, wxMemoryBuffer& out, const std::string& passPhrase);
bool DecryptPBKDF1(const wxMemoryBuffer& in, wxMemoryBuffer& out, const std::string& passPhrase);

// Variant 1 on texts: the plaintext is the text's characters as ISO 8859-1
// bytes (a character above U+00FF fails the call), the ciphertext upper-case
// hex. Decryption reads hex of either case (an odd last digit is the high
// nibble) and turns the plaintext, up to its first zero byte, into text through
// the ANSI code page; bytes the code page can't read fail the call.
bool CryptPBKDF1(const wxString& in, wxString& out, const std::string& passPhrase);
bool DecryptPBKDF1(const wxString& in, wxString& out, const std::string& passPhrase);

// Variant 2: key from PBKDF2-HMAC-SHA1 (fixed salt, 2048 rounds), IV = MD5 of
// the pass phrase.
bool CryptPBKDF2(const void* data, std::size_t size, wxMemoryBuffer& out,
                 const std::string& passPhrase);
bool DecryptPBKDF2(const void* data, std::size_t size, wxMemoryBuffer& out,
                   const std::string& passPhrase);

// MD5 as 32 lower-case hex digits; the text is cleared first. CalcMD5 fails only
// when the library refuses MD5. CalcFileMD5 reads the file 64 KiB at a time
// and fails (with an empty text) when no file exists at the path or it can't be
// opened or read to its end.
bool CalcMD5(const void* data, std::size_t size, wxString& out);
bool CalcFileMD5(const wxString& path, wxString& out);

// The MD5 of bytes that arrive piece by piece (a file as it is written), so
// that they need not be read again. Finish gives the same text as CalcMD5 of
// all the pieces; after a failure (logged) it gives false and an empty text.
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(const Md5Stream&) = delete;
    Md5Stream& operator=(const Md5Stream&) = delete;

    void Update(const void* data, std::size_t size);
    bool Finish(wxString& out);

private:
    void* m_ctx; // the library's digest context; null after a failure
};
