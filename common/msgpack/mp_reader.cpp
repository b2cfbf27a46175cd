#include "common/msgpack/mp_reader.h"

#include <limits>

namespace sr::mp {

struct Document::Impl {
    msgpack::object_handle handle;
};

Document::Document() : m_impl(std::make_unique<Impl>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::Parse(const void* data, std::size_t size) {
    const msgpack::unpack_limit limits(kMaxContainerEntries, kMaxContainerEntries, kMaxRawBytes,
                                       kMaxRawBytes, 0, kMaxDepth);
    try {
        std::size_t offset = 0;
        // Copy raws into the zone (no referencing): the caller's buffer may go
        // away while the document lives on.
        msgpack::object_handle handle =
            msgpack::unpack(static_cast<const char*>(data), size, offset,
                            [](msgpack::type::object_type, std::size_t, void*) { return false; },
                            nullptr, limits);
        if (offset != size) {
            return false;  // trailing bytes behind the object
        }
        m_impl->handle = std::move(handle);
        return true;
    } catch (const std::exception&) {
        // parse errors, incomplete data, limits exceeded, allocation failures
        return false;
    }
}

const msgpack::object& Document::Root() const { return m_impl->handle.get(); }

bool IsMap(const msgpack::object& obj) { return obj.type == msgpack::type::MAP; }

bool IsArray(const msgpack::object& obj) { return obj.type == msgpack::type::ARRAY; }

static bool RawView(const msgpack::object& obj, const char*& ptr, std::size_t& size) {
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

const msgpack::object* FindKey(const msgpack::object& map, const std::string& key) {
    if (!IsMap(map)) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const msgpack::object_kv& kv = map.via.map.ptr[i];
        const char* ptr = nullptr;
        std::size_t size = 0;
        if (RawView(kv.key, ptr, size) && key.compare(0, std::string::npos, ptr, size) == 0) {
            return &kv.val;
        }
    }
    return nullptr;
}

bool ReadInt64(const msgpack::object& obj, std::int64_t& out) {
    if (obj.type == msgpack::type::POSITIVE_INTEGER) {
        if (obj.via.u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return false;
        }
        out = static_cast<std::int64_t>(obj.via.u64);
        return true;
    }
    if (obj.type == msgpack::type::NEGATIVE_INTEGER) {
        out = obj.via.i64;
        return true;
    }
    return false;
}

bool ReadInt32(const msgpack::object& obj, std::int32_t& out) {
    std::int64_t wide = 0;
    if (!ReadInt64(obj, wide) || wide < std::numeric_limits<std::int32_t>::min() ||
        wide > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    out = static_cast<std::int32_t>(wide);
    return true;
}

bool ReadRaw(const msgpack::object& obj, std::string& out) {
    const char* ptr = nullptr;
    std::size_t size = 0;
    if (!RawView(obj, ptr, size)) {
        return false;
    }
    out.assign(ptr, size);
    return true;
}

std::size_t Size(const msgpack::object& obj) {
    if (obj.type == msgpack::type::ARRAY) {
        return obj.via.array.size;
    }
    if (obj.type == msgpack::type::MAP) {
        return obj.via.map.size;
    }
    return 0;
}

const msgpack::object* ArrayItem(const msgpack::object& array, std::size_t index) {
    if (!IsArray(array) || index >= array.via.array.size) {
        return nullptr;
    }
    return &array.via.array.ptr[index];
}

}  // namespace sr::mp
