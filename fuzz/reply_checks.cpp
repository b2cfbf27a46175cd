/*
 * Helpers for the reply targets. IsOneMap asks the MessagePack reader alone whether the bytes
 * begin with a map, and CheckReadStatus holds a reply reader's status to that answer. WasMissing
 * looks up the keys a reading noted as missing. PlainText turns fuzz bytes into letters and digits
 * for the well-formed replies the targets build.
 */
#include "fuzz/reply_checks.h"

#include "common/app_error.h"
#include "common/msgpack/mp_reader.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>

namespace sr_fuzz {

bool IsOneMap(const std::uint8_t* data, std::size_t size) {
    sr::mp::Document doc;
    // A reply is read as a stream reader reads it: its first object, whatever
    // follows.
    return doc.ParseFirst(data, size) && doc.Root().IsMap();
}

void CheckReadStatus(const sr::endpoints::ReadStatus& status, bool isMap) {
    const int code = status.code;
    Require(code == sr::kErrNone || code == sr::kErrReplyNotMsgpack ||
                code == sr::kErrReplyKeyMissing || code == sr::kErrDigestMismatch,
            "a reply reading leaves only codes 0, 88, 89 or 96");
    // Code 88 must follow from the reader's own verdict on the bytes and from nothing else.
    Require((code == sr::kErrReplyNotMsgpack) == !isMap,
            "code 88 exactly when the bytes don't begin with one MessagePack map");
    Require((code == sr::kErrReplyKeyMissing) == !status.missingKeys.empty(),
            "code 89 exactly when a key was noted as missing");
}

bool WasMissing(const sr::endpoints::ReadStatus& status, const char* key) {
    return std::find(status.missingKeys.begin(), status.missingKeys.end(), key) !=
           status.missingKeys.end();
}

std::string PlainText(const std::uint8_t* data, std::size_t size, std::size_t max) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    // The loop stops at `max` characters or at the end of the input, so an empty input gives an
    // empty text.
    for (std::size_t i = 0; i < size && text.size() < max; ++i) {
        // The `- 1` leaves out the closing null, so each byte picks one of 62 letters and digits;
        // for example, byte 65 gives 65 % 62 = 3, which is 'D'.
        text += kLetters[data[i] % (sizeof kLetters - 1)];
    }
    return text;
}

} // namespace sr_fuzz
