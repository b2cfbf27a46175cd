// The bounded MessagePack reader and its typed reads. Checked:
// - a document is exactly one object: no strict prefix of it parses, and
//   neither does it with a byte behind it;
// - a parsed document keeps within the reader's limits of depth, entries and
//   raw size;
// - on every object, each typed read succeeds exactly for its own types,
//   leaves its output alone when it fails, and the 32-bit read agrees with the
//   64-bit one; every raw key of a map is found.
#include "common/msgpack/mp_reader.h"
#include "fuzz/fuzz_support.h"

#include <limits>

using sr_fuzz::Require;

namespace {

// Keys looked up per map: enough to exercise the lookup without making a
// large map quadratic.
constexpr std::uint32_t kKeysLookedUp = 8;

void CheckTypedReads(const msgpack::object& obj) {
    const bool isInt64 =
        (obj.type == msgpack::type::POSITIVE_INTEGER &&
         obj.via.u64 <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) ||
        obj.type == msgpack::type::NEGATIVE_INTEGER;
    std::int64_t wide = 12345;
    Require(sr::mp::ReadInt64(obj, wide) == isInt64, "ReadInt64 takes every int64 integer only");
    Require(isInt64 || wide == 12345, "a failed ReadInt64 leaves its output alone");

    std::int32_t narrow = 678;
    const bool fits = isInt64 && wide >= std::numeric_limits<std::int32_t>::min() &&
                      wide <= std::numeric_limits<std::int32_t>::max();
    Require(sr::mp::ReadInt32(obj, narrow) == fits, "ReadInt32 takes every int32 integer only");
    Require(fits ? narrow == wide : narrow == 678, "ReadInt32 agrees with ReadInt64");

    const bool isRaw = obj.type == msgpack::type::STR || obj.type == msgpack::type::BIN;
    std::string raw = "untouched";
    Require(sr::mp::ReadRaw(obj, raw) == isRaw, "ReadRaw takes str and bin only");
    Require(isRaw ? raw.size() <= sr::mp::kMaxRawBytes : raw == "untouched",
            "ReadRaw keeps within the raw limit and leaves its output alone on failure");
}

void CheckContainer(const msgpack::object& obj) {
    const std::size_t size = sr::mp::Size(obj);
    Require(size <= sr::mp::kMaxContainerEntries, "containers keep within the entry limit");
    Require(sr::mp::ArrayItem(obj, size) == nullptr, "no element past the end");
    if (sr::mp::IsArray(obj)) {
        Require(size == obj.via.array.size, "an array's size is its element count");
        Require(size == 0 || sr::mp::ArrayItem(obj, size - 1) != nullptr, "the last element");
        return;
    }
    if (!sr::mp::IsMap(obj)) {
        Require(size == 0 && sr::mp::FindKey(obj, "") == nullptr, "scalars have no entries");
        return;
    }
    Require(size == obj.via.map.size, "a map's size is its entry count");
    Require(sr::mp::ArrayItem(obj, 0) == nullptr, "a map has no elements by index");
    for (std::uint32_t i = 0; i < obj.via.map.size && i < kKeysLookedUp; ++i) {
        std::string key;
        if (sr::mp::ReadRaw(obj.via.map.ptr[i].key, key)) {
            Require(sr::mp::FindKey(obj, key) != nullptr, "every raw key of a map is found");
        }
    }
}

// `depth` counts the containers around `obj`, itself included.
void Walk(const msgpack::object& obj, std::size_t depth) {
    const bool container = sr::mp::IsArray(obj) || sr::mp::IsMap(obj);
    Require(!container || depth <= sr::mp::kMaxDepth, "containers nest within the depth limit");
    CheckTypedReads(obj);
    CheckContainer(obj);
    if (sr::mp::IsArray(obj)) {
        for (std::uint32_t i = 0; i < obj.via.array.size; ++i) {
            Walk(obj.via.array.ptr[i], depth + 1);
        }
    } else if (sr::mp::IsMap(obj)) {
        for (std::uint32_t i = 0; i < obj.via.map.size; ++i) {
            Walk(obj.via.map.ptr[i].key, depth + 1);
            Walk(obj.via.map.ptr[i].val, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sr::mp::Document doc;
    if (!doc.Parse(data, size)) {
        return 0;
    }
    Walk(doc.Root(), 1);

    sr::mp::Document other;
    Require(!other.Parse(data, size - 1), "no strict prefix of a document parses");
    std::string longer = sr_fuzz::Bytes(data, size);
    longer.push_back('\xc0');
    Require(!other.Parse(longer.data(), longer.size()), "a byte behind a document is refused");
    return 0;
}
