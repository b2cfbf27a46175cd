/*
 * Gives read-only access to MessagePack data decoded by msgpack-c, under one shared set of size
 * and depth limits. Document decodes a buffer into a tree it owns; Value points into that tree,
 * and its accessors return an empty optional or an absent Value on a wrong type, missing key or
 * out-of-range index. Values stay usable only while their document keeps that parse. Cursor walks
 * a buffer without building a tree, reading array headers and handing out each object's encoded
 * bytes.
 */
#include "common/msgpack/mp_reader.h"

#include <limits>
#include <msgpack.hpp>

namespace sr::mp {
namespace {

const msgpack::unpack_limit& Limits() {
    // Arguments follow msgpack-c's order: array entries, map entries, string bytes, binary bytes,
    // extension bytes (0 here), nesting depth; passing one throws during unpack.
    static const msgpack::unpack_limit limits(kMaxContainerEntries, kMaxContainerEntries,
                                              kMaxRawBytes, kMaxRawBytes, 0, kMaxDepth);
    return limits;
}

const msgpack::object* Object(const void* obj) {
    return static_cast<const msgpack::object*>(obj);
}

bool RawView(const msgpack::object& obj, const char*& ptr, std::size_t& size) {
    if (obj.type == msgpack::type::STR) {
        ptr = obj.via.str.ptr;
        size = obj.via.str.size;
        return true;
    }
    if (obj.type == msgpack::type::BIN) {
        ptr = obj.via.bin.ptr;
        size = obj.via.bin.size;
        return true;
    }
    return false;
}

} // namespace

Value::Type Value::GetType() const {
    if (!m_obj) {
        return Type::kAbsent;
    }
    switch (Object(m_obj)->type) {
    case msgpack::type::NIL:
        return Type::kNil;
    case msgpack::type::BOOLEAN:
        return Type::kBool;
    case msgpack::type::POSITIVE_INTEGER:
    case msgpack::type::NEGATIVE_INTEGER:
        return Type::kInteger;
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        return Type::kFloat;
    case msgpack::type::STR:
    case msgpack::type::BIN:
        return Type::kRaw;
    case msgpack::type::ARRAY:
        return Type::kArray;
    case msgpack::type::MAP:
        return Type::kMap;
    case msgpack::type::EXT:
        return Type::kOther;
    }
    return Type::kOther;
}

std::optional<std::int64_t> Value::Int64() const {
    if (!m_obj) {
        return std::nullopt;
    }
    const msgpack::object& obj = *Object(m_obj);
    // Unsigned values above the int64 maximum give nullopt; msgpack-c stores only negative values
    // as NEGATIVE_INTEGER, so i64 holds them.
    if (obj.type == msgpack::type::POSITIVE_INTEGER &&
        obj.via.u64 <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(obj.via.u64);
    }
    if (obj.type == msgpack::type::NEGATIVE_INTEGER) {
        return obj.via.i64;
    }
    return std::nullopt;
}

std::optional<std::int32_t> Value::Int32() const {
    // Narrowing is range-checked: 2147483648 gives nullopt rather than a wrapped value.
    const std::optional<std::int64_t> wide = Int64();
    if (!wide || *wide < std::numeric_limits<std::int32_t>::min() ||
        *wide > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*wide);
}

std::optional<std::string> Value::Raw() const {
    const char* ptr = nullptr;
    std::size_t size = 0;
    if (!m_obj || !RawView(*Object(m_obj), ptr, size)) {
        return std::nullopt;
    }
    return std::string(ptr, size);
}

// The length alone, without copying the bytes.
std::optional<std::size_t> Value::RawSize() const {
    const char* ptr = nullptr;
    std::size_t size = 0;
    if (!m_obj || !RawView(*Object(m_obj), ptr, size)) {
        return std::nullopt;
    }
    return size;
}

std::size_t Value::Size() const {
    switch (GetType()) {
    case Type::kArray:
        return Object(m_obj)->via.array.size;
    case Type::kMap:
        return Object(m_obj)->via.map.size;
    default:
        return 0;
    }
}

Value Value::Item(std::size_t index) const {
    // A value that is not an array, or an index at or past the end, gives an absent Value.
    if (!IsArray() || index >= Object(m_obj)->via.array.size) {
        return Value();
    }
    return Value(&Object(m_obj)->via.array.ptr[index]);
}

Value Value::Find(std::string_view key) const {
    if (!IsMap()) {
        return Value();
    }
    const msgpack::object_map& map = Object(m_obj)->via.map;
    // Linear scan in stored order: the first string or binary key equal to key wins, and keys of
    // other types are passed over.
    for (std::uint32_t i = 0; i < map.size; ++i) {
        const char* ptr = nullptr;
        std::size_t size = 0;
        if (RawView(map.ptr[i].key, ptr, size) && key == std::string_view(ptr, size)) {
            return Value(&map.ptr[i].val);
        }
    }
    return Value();
}

Value Value::KeyAt(std::size_t index) const {
    if (!IsMap() || index >= Object(m_obj)->via.map.size) {
        return Value();
    }
    return Value(&Object(m_obj)->via.map.ptr[index].key);
}

Value Value::ValueAt(std::size_t index) const {
    if (!IsMap() || index >= Object(m_obj)->via.map.size) {
        return Value();
    }
    return Value(&Object(m_obj)->via.map.ptr[index].val);
}

struct Document::Impl {
    msgpack::object_handle handle;
    bool parsed = false;
};

Document::Document() : m_impl(std::make_unique<Impl>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::Parse(const void* data, std::size_t size) {
    return Unpack(data, size, true);
}

bool Document::ParseFirst(const void* data, std::size_t size) {
    return Unpack(data, size, false);
}

bool Document::Unpack(const void* data, std::size_t size, bool whole) {
    try {
        std::size_t offset = 0;
        // Copy raws into the zone (no referencing): the caller's buffer may go
        // away while the document lives on.
        msgpack::object_handle handle = msgpack::unpack(
            static_cast<const char*>(data), size, offset,
            [](msgpack::type::object_type, std::size_t, void*) { return false; }, nullptr,
            Limits());
        // Parse rejects bytes after the first object, ParseFirst accepts them; any failure leaves
        // the earlier parse and its Values in place.
        if (whole && offset != size) {
            return false; // trailing bytes behind the object
        }
        // Moving the handle in frees the previous tree, so Values taken from it must not be used
        // after a successful parse.
        m_impl->handle = std::move(handle);
        m_impl->parsed = true;
        return true;
    } catch (const std::exception&) {
        // parse errors, incomplete data, limits exceeded, allocation failures
        return false;
    }
}

Value Document::Root() const {
    // Before a successful parse the root is absent, so every accessor on it gives empty results.
    return m_impl->parsed ? Value(&m_impl->handle.get()) : Value();
}

bool Cursor::ArrayHeader(std::uint32_t& count) {
    const auto* p = reinterpret_cast<const unsigned char*>(m_data) + m_offset;
    const std::size_t left = Left();
    // fixarray: high nibble 9 and the count in the low four bits, so 0x93 is an array of 3.
    if (left >= 1 && (p[0] & 0xf0) == 0x90) {
        count = p[0] & 0x0f;
        m_offset += 1;
    } else if (left >= 3 && p[0] == 0xdc) {
        // array 16 and array 32 carry a big-endian count after the type byte: dc 01 02 gives 258.
        count = static_cast<std::uint32_t>(p[1] << 8 | p[2]);
        m_offset += 3;
    } else if (left >= 5 && p[0] == 0xdd) {
        count = static_cast<std::uint32_t>(p[1]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
                static_cast<std::uint32_t>(p[3]) << 8 | p[4];
        m_offset += 5;
    } else {
        // Any other byte, or too few bytes left, fails without moving m_offset.
        return false;
    }
    return true;
}

bool Cursor::Next(std::string_view& bytes) {
    // The scan works on a copy of the offset, so a failed object leaves the cursor where it was.
    std::size_t offset = m_offset;
    try {
        // Referencing raws: the object is only unpacked to find its end and is
        // dropped at once, so nothing needs copying.
        msgpack::unpack(
            m_data, m_size, offset,
            [](msgpack::type::object_type, std::size_t, void*) { return true; }, nullptr, Limits());
    } catch (const std::exception&) {
        return false; // parse error, incomplete object, limit exceeded
    }
    // The view is the object's encoded bytes inside the cursor's buffer and lives only as long as
    // that buffer.
    bytes = std::string_view(m_data + m_offset, offset - m_offset);
    m_offset = offset;
    return true;
}

} // namespace sr::mp
