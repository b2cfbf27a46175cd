/*
 * Builds, encrypts and reads the check messages of the response check, and turns poked
 * conversation data back into bytes. An outgoing message goes through PackCheckMessage and then
 * EncodeCheckMessage. A received poke goes through PokeText, then DecodeRelaxedBase64, then
 * DecodeCheckMessage. The functions keep no state.
 */
#include "launcher/src/link/check_message.h"

#include "common/crypt/crypt.h"
#include "common/msgpack/mp_reader.h"
#include "common/msgpack/mp_writer.h"
#include "platform/codepage.h"

#include <cstring>
#include <wx/base64.h>
#include <wx/strconv.h>

std::string PackCheckMessage(std::int64_t time, std::int64_t kind, const std::string& word) {
    sr::mp::Writer writer;
    // The header fixes the count at 3, so the array holds exactly the three writes below, in the
    // order the reader expects them.
    writer.ArrayHeader(3);
    writer.Int(time);
    writer.Int(kind);
    writer.Raw(word);
    return writer.Bytes();
}

bool EncodeCheckMessage(std::int64_t time, std::int64_t kind, const std::string& word,
                        const std::string& passPhrase, wxString& base64) {
    const std::string packed = PackCheckMessage(time, kind, word);
    wxMemoryBuffer cipher;
    if (!CryptPBKDF2(packed.data(), packed.size(), cipher, passPhrase)) {
        return false;
    }
    base64 = wxBase64Encode(cipher.GetData(), cipher.GetDataLen());
    return true;
}

bool DecodeCheckMessage(const void* cipher, std::size_t size, const std::string& passPhrase,
                        CheckMessage& out) {
    wxMemoryBuffer plain;
    if (!DecryptPBKDF2(cipher, size, plain, passPhrase)) {
        return false;
    }
    sr::mp::Document doc;
    if (!doc.Parse(plain.GetData(), plain.GetDataLen())) {
        return false;
    }
    const sr::mp::Value root = doc.Root();
    if (!root.IsArray() || root.Size() < 3) {
        return false;
    }
    const auto time = root.Item(0).Int64();
    const auto kind = root.Item(1).Int64();
    const auto word = root.Item(2).Raw();
    // Each read gives an empty optional when the element has another type. So a string time or an
    // integer word rejects the whole message, and out is left untouched because it is assigned
    // only after this check.
    if (!time || !kind || !word) {
        return false;
    }
    out.time = *time;
    out.kind = *kind;
    out.word = *word;
    return true;
}

wxString PokeText(const void* data, std::size_t size, std::uint32_t format) {
    const char* bytes = static_cast<const char*>(data);
    if (format == kFormatText) {
        // strnlen stops at the first NUL but never reads past size, so a block without a
        // terminator is taken whole.
        const std::string narrow(bytes, strnlen(bytes, size));
        wxString text;
        return platform::TextFromAnsi(narrow, text) ? text : wxString();
    }
    if (format == kFormatUnicodeText) {
        std::size_t units = 0;
        // Counts whole code units before the first pair of zero bytes, and an odd last byte is
        // never read: with size 7, at most 3 units are examined.
        while (units < size / 2 && (bytes[2 * units] != 0 || bytes[2 * units + 1] != 0)) {
            ++units;
        }
        if (units == 0) {
            return {};
        }
        const wxString text(bytes, wxMBConvUTF16LE(), 2 * units);
        return text;
    }
    return {};
}

bool DecodeRelaxedBase64(const wxString& text, wxMemoryBuffer& out) {
    const wxScopedCharBuffer ascii = text.utf8_str();
    const std::size_t capacity = wxBase64DecodedSize(ascii.length()) + 3;
    wxMemoryBuffer decoded(capacity);
    // Relaxed mode skips characters outside the alphabet. n is the count of bytes written, which
    // UngetWriteBuf then makes the buffer's length.
    const std::size_t n = wxBase64Decode(decoded.GetWriteBuf(capacity), capacity, ascii.data(),
                                         ascii.length(), wxBase64DecodeMode_Relaxed);
    if (n == wxCONV_FAILED) {
        return false;
    }
    decoded.UngetWriteBuf(n);
    out = decoded;
    return true;
}
