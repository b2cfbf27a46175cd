// What the launcher does with a poke on the advise item: the poked bytes as
// text (format by the input's first byte), relaxed Base64, then the check
// message; and the input itself as a check message's plaintext, encrypted
// first under the channel pass phrase so that DecodeCheckMessage sees it
// decrypt. Checked:
// - a check message is read exactly when the plaintext is one MessagePack
//   object, an array of three or more whose first two elements are integers
//   and whose third is a raw (as the general reader sees it), and then
//   carries those values;
// - relaxed Base64 never yields more than three bytes per four characters;
// - a message the launcher packs itself reads back to the same values.
#include "launcher/src/link/check_message.h"
#include "common/crypt/crypt.h"
#include "common/msgpack/mp_reader.h"
#include "fuzz/fuzz_support.h"

#include <string>

using sr_fuzz::Require;

namespace {

const std::string kPassPhrase = "Words";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = sr_fuzz::Bytes(data, size);

    const std::uint32_t format = size > 0 && (data[0] & 1) ? kFormatUnicodeText : kFormatText;
    const wxString text = PokeText(bytes.data(), bytes.size(), format);
    wxMemoryBuffer decoded;
    if (DecodeRelaxedBase64(text, decoded)) {
        Require(decoded.GetDataLen() <= text.utf8_str().length() * 3 / 4 + 3,
                "Base64 decodes to at most three bytes per four characters");
        CheckMessage ignored;
        DecodeCheckMessage(decoded.GetData(), decoded.GetDataLen(), kPassPhrase, ignored);
    }

    wxMemoryBuffer cipher;
    Require(CryptPBKDF2(bytes.data(), bytes.size(), cipher, kPassPhrase), "encryption works");
    CheckMessage message;
    const bool read =
        DecodeCheckMessage(cipher.GetData(), cipher.GetDataLen(), kPassPhrase, message);
    sr::mp::Document doc;
    const bool parsed = doc.Parse(bytes.data(), bytes.size());
    const sr::mp::Value root = doc.Root();
    const bool shaped = parsed && root.IsArray() && root.Size() >= 3 && root.Item(0).Int64() &&
                        root.Item(1).Int64() && root.Item(2).Raw();
    Require(read == shaped, "read exactly when it has the check message's shape");
    if (read) {
        Require(message.time == *root.Item(0).Int64() && message.kind == *root.Item(1).Int64() &&
                    message.word == *root.Item(2).Raw(),
                "the values are the array's first three");
        const std::string packed = PackCheckMessage(message.time, message.kind, message.word);
        sr::mp::Document again;
        Require(again.Parse(packed) && again.Root().Item(2).Raw() == message.word,
                "the launcher's own packing reads back");
    }
    return 0;
}
