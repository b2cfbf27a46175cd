// The registry store's stored bytes: decryption, then the map of raws. Each
// input is decoded twice:
// - as the stored ciphertext, which mostly exercises the decryption's
//   rejection of bytes that aren't a ciphertext under the pass phrase;
// - encrypted first, so that the map decoding behind the decryption sees the
//   input itself as its plaintext.
// Whatever decodes must encode and decode again to the same map, and a failed
// decoding must leave the caller's map alone.
#include "common/registry_store.h"
#include "common/crypt/crypt.h"
#include "fuzz/fuzz_support.h"

using sr_fuzz::Require;

namespace {

// What MakeRegPassPhrase gives on a computer named "fuzz-host": the pass
// phrase is fixed so that a found input replays anywhere.
const std::string kPassPhrase = "Srk#fuzz-host\xe7\x9f\xb3\xe6\xb5\xb7\xe8\xb0\xb7";

void CheckDecode(const std::string& stored) {
    const sr::mp::RawMap before = {{"untouched", "1"}};
    sr::mp::RawMap map = before;
    if (!DecodeRegStore(stored, kPassPhrase, map)) {
        Require(map == before, "a store that doesn't decode leaves the map alone");
        return;
    }
    std::string again;
    Require(EncodeRegStore(map, kPassPhrase, again), "a decoded map encodes");
    sr::mp::RawMap reread;
    Require(DecodeRegStore(again, kPassPhrase, reread), "a re-encoded store decodes");
    Require(reread == map, "a re-encoded store decodes to the same map");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = sr_fuzz::Bytes(data, size);
    CheckDecode(bytes);

    wxMemoryBuffer plain;
    plain.AppendData(bytes.data(), bytes.size());
    wxMemoryBuffer cipher;
    Require(CryptPBKDF1(plain, cipher, kPassPhrase), "any bytes encrypt");
    CheckDecode(std::string(static_cast<const char*>(cipher.GetData()), cipher.GetDataLen()));
    return 0;
}
