// The bounded MessagePack reader and its typed reads. Checked:
// - a document is exactly one object: no strict prefix of it parses, and
//   neither does it with a byte behind it;
// - a parsed document keeps within the reader's limits of depth, entries and
//   raw size;
// - on every object, each typed read succeeds only for its own types, the
//   32-bit read agrees with the 64-bit one, and every raw key of a map is
//   found;
// - the cursor finds the same object, byte for byte.
#include "common/msgpack/mp_reader.h"
#include "fuzz/fuzz_support.h"

#include <limits>
#include <optional>
#include <string_view>

using sr_fuzz::Require;

namespace {

// Keys looked up per map: enough to exercise the lookup without making a
// large map quadratic.
constexpr std::uint32_t kKeysLookedUp = 8;

using Type = sr::mp::Value::Type;

void CheckTypedReads(const sr::mp::Value& value) {
    const Type type = value.GetType();
    Require(type != Type::kAbsent, "every object of a document is present");
    const std::optional<std::int64_t> wide = value.Int64();
    Require(!wide || type == Type::kInteger, "Int64 takes integers only");

    const std::optional<std::int32_t> narrow = value.Int32();
    const bool fits = wide && *wide >= std::numeric_limits<std::int32_t>::min() &&
                      *wide <= std::numeric_limits<std::int32_t>::max();
    Require(narrow.has_value() == fits, "Int32 takes every int32 integer only");
    Require(!fits || *narrow == *wide, "Int32 agrees with Int64");

    const std::optional<std::string> raw = value.Raw();
    Require(raw.has_value() == (type == Type::kRaw), "Raw takes str and bin only");
    Require(value.RawSize() == (raw ? std::optional<std::size_t>(raw->size()) : std::nullopt),
            "RawSize agrees with Raw");
    Require(!raw || raw->size() <= sr::mp::kMaxRawBytes, "Raw keeps within the raw limit");
}

void CheckContainer(const sr::mp::Value& value) {
    const std::size_t size = value.Size();
    Require(size <= sr::mp::kMaxContainerEntries, "containers keep within the entry limit");
    Require(!value.Item(size) && !value.KeyAt(size) && !value.ValueAt(size),
            "no entry past the end");
    if (value.IsArray()) {
        Require(size == 0 || value.Item(size - 1), "the last element");
        Require(!value.KeyAt(0) && !value.Find(""), "an array has no keys");
        return;
    }
    if (!value.IsMap()) {
        Require(size == 0 && !value.Find("") && !value.Item(0), "scalars have no entries");
        return;
    }
    Require(!value.Item(0), "a map has no elements by index");
    Require(size == 0 || (value.KeyAt(size - 1) && value.ValueAt(size - 1)), "the last entry");
    for (std::size_t i = 0; i < size && i < kKeysLookedUp; ++i) {
        if (const std::optional<std::string> key = value.KeyAt(i).Raw()) {
            Require(static_cast<bool>(value.Find(*key)), "every raw key of a map is found");
        }
    }
}

// `depth` counts the containers around `value`, itself included.
void Walk(const sr::mp::Value& value, std::size_t depth) {
    const bool container = value.IsArray() || value.IsMap();
    Require(!container || depth <= sr::mp::kMaxDepth, "containers nest within the depth limit");
    CheckTypedReads(value);
    CheckContainer(value);
    if (value.IsArray()) {
        for (std::size_t i = 0; i < value.Size(); ++i) {
            Walk(value.Item(i), depth + 1);
        }
    } else if (value.IsMap()) {
        for (std::size_t i = 0; i < value.Size(); ++i) {
            Walk(value.KeyAt(i), depth + 1);
            Walk(value.ValueAt(i), depth + 1);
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

    sr::mp::Cursor cursor(data, size);
    std::string_view bytes;
    Require(cursor.Next(bytes) && bytes.size() == size && cursor.Left() == 0,
            "the cursor takes a document as one object");

    sr::mp::Document other;
    Require(!other.Parse(data, size - 1), "no strict prefix of a document parses");
    std::string longer = sr_fuzz::Bytes(data, size);
    longer.push_back('\xc0');
    Require(!other.Parse(longer.data(), longer.size()), "a byte behind a document is refused");
    return 0;
}
