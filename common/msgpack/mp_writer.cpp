/*
 * Packs MessagePack into an in-memory buffer through one packer held by a heap-allocated Impl that
 * the Writer owns and deletes. Each call appends the next header or value in call order, so a map
 * header must be followed by exactly its count of key and value pairs. Bytes copies out everything
 * written so far. PackRawMap drives a Writer this way, taking the entries in the std::map's own
 * ascending key order.
 */
#include "common/msgpack/mp_writer.h"

#include <msgpack.hpp>

namespace sr::mp {

struct Writer::Impl {
    // Requests are small; the buffer grows as needed.
    msgpack::sbuffer buffer{8192};
    msgpack::packer<msgpack::sbuffer> packer{buffer};
};

Writer::Writer() : m_impl(new Impl) {}

Writer::~Writer() { delete m_impl; }

void Writer::MapHeader(std::uint32_t count) { m_impl->packer.pack_map(count); }

void Writer::ArrayHeader(std::uint32_t count) { m_impl->packer.pack_array(count); }

// The length header goes out first and the body right after it, so a reader knows how many bytes
// to take.
void Writer::Raw(const void* data, std::size_t size) {
    // pack_v4raw picks fixraw, raw 16 or raw 32 by length: the pre-split forms.
    m_impl->packer.pack_v4raw(static_cast<std::uint32_t>(size));
    m_impl->packer.pack_v4raw_body(static_cast<const char*>(data),
                                   static_cast<std::uint32_t>(size));
}

void Writer::Int(std::int64_t value) { m_impl->packer.pack(value); }

std::string Writer::Bytes() const {
    return std::string(m_impl->buffer.data(), m_impl->buffer.size());
}

std::string PackRawMap(const RawMap& map) {
    Writer writer;
    writer.MapHeader(static_cast<std::uint32_t>(map.size()));
    for (const auto& [key, value] : map) {
        writer.Raw(key);
        writer.Raw(value);
    }
    return writer.Bytes();
}

}  // namespace sr::mp
