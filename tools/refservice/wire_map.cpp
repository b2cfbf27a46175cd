#include "tools/refservice/wire_map.h"

#include <msgpack.hpp>

namespace refservice {

// Walks a WireMap into msgpack-c's packer. Kept out of the header so that the
// handlers don't pull in msgpack-c.
class WirePacker {
public:
    explicit WirePacker(msgpack::packer<msgpack::sbuffer>& packer) : m_packer(packer) {}

    void Map(const WireMap& map) {
        m_packer.pack_map(static_cast<std::uint32_t>(map.m_entries.size()));
        for (const auto& [key, entry] : map.m_entries) {
            Raw(key);
            switch (entry.kind) {
            case WireMap::Entry::Kind::Int:
                m_packer.pack(entry.number);
                break;
            case WireMap::Entry::Kind::Raw:
                Raw(entry.bytes);
                break;
            case WireMap::Entry::Kind::Array:
                m_packer.pack_array(static_cast<std::uint32_t>(entry.items.size()));
                for (const WireMap& item : entry.items) {
                    Map(item);
                }
                break;
            }
        }
    }

private:
    void Raw(const std::string& bytes) {
        // pack_v4raw picks fixraw, raw 16 or raw 32 by length: the pre-split forms.
        const auto size = static_cast<std::uint32_t>(bytes.size());
        m_packer.pack_v4raw(size);
        m_packer.pack_v4raw_body(bytes.data(), size);
    }

    msgpack::packer<msgpack::sbuffer>& m_packer;
};

WireMap& WireMap::Int(const std::string& key, std::int64_t value) {
    Entry entry;
    entry.kind = Entry::Kind::Int;
    entry.number = value;
    m_entries[key] = std::move(entry);
    return *this;
}

WireMap& WireMap::Raw(const std::string& key, std::string bytes) {
    Entry entry;
    entry.kind = Entry::Kind::Raw;
    entry.bytes = std::move(bytes);
    m_entries[key] = std::move(entry);
    return *this;
}

WireMap& WireMap::Array(const std::string& key, std::vector<WireMap> items) {
    Entry entry;
    entry.kind = Entry::Kind::Array;
    entry.items = std::move(items);
    m_entries[key] = std::move(entry);
    return *this;
}

std::string WireMap::Pack() const {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    WirePacker(packer).Map(*this);
    return std::string(buffer.data(), buffer.size());
}

} // namespace refservice
