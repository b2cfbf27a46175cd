// Invariants that every service reply reader keeps, whatever the bytes: the
// status it leaves agrees with what the bytes are, and a value whose key was
// missing keeps the value it had before the reading.
#pragma once

#include "common/endpoints/reply_map.h"
#include "common/msgpack/mp_writer.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sr_fuzz {

// True when the bytes begin with one MessagePack map: what a reader must
// accept before it looks at any key. Found with the reader directly, not
// through the reply readers.
bool IsOneMap(const std::uint8_t* data, std::size_t size);

// The status after a reading of bytes that are (`isMap`) or aren't one map:
// code 88 and nothing noted exactly for the non-maps, a missing key noted
// exactly when the code is 89, and no code but 0, 88, 89 and 96.
void CheckReadStatus(const sr::endpoints::ReadStatus& status, bool isMap);

// Whether the reading noted `key` as missing.
bool WasMissing(const sr::endpoints::ReadStatus& status, const char* key);

// Letters and digits made from the input's bytes, at most `max` of them: a
// text every reader takes as it is, for the well-formed replies the targets
// build to check that good input is read.
std::string PlainText(const std::uint8_t* data, std::size_t size, std::size_t max);

// When a reader says that it read a reply: the sign-in and version readers
// only with every key, the save data readers as soon as the bytes are a map.
enum class ReadWhen { kAllKeys, kAnyMap };

template <typename Reply>
using ReplyReader = bool (*)(const void*, std::size_t, Reply&, sr::endpoints::ReadStatus&);

// Reads the bytes into `reply` and checks the status and the reader's result.
template <typename Reply>
void ReadChecked(ReplyReader<Reply> reader, ReadWhen when, const std::uint8_t* data,
                 std::size_t size, Reply& reply, sr::endpoints::ReadStatus& status) {
    const bool isMap = IsOneMap(data, size);
    const bool read = reader(data, size, reply, status);
    CheckReadStatus(status, isMap);
    Require(when == ReadWhen::kAllKeys ? read == (status.code == 0) : read == isMap,
            "a reader says it read a reply exactly when its rule allows");
}

// Reads the well-formed reply `written` and requires that it counts as read
// with no error; the reply it read, for its values to be checked.
template <typename Reply>
Reply ReadWellFormed(ReplyReader<Reply> reader, const sr::mp::Writer& written) {
    const std::string bytes = written.Bytes();
    Reply reply;
    sr::endpoints::ReadStatus status;
    Require(reader(bytes.data(), bytes.size(), reply, status) && status.code == 0,
            "a well-formed reply is read");
    return reply;
}

} // namespace sr_fuzz
