/*
 * Builds a reply map whose entries are held in a std::map keyed by their byte strings, then packs
 * it through the shared MessagePack writer. Because the std::map iterates its keys in ascending
 * order, WirePacker emits the entries sorted whatever order the handler set them in. Array entries
 * hold further WireMaps, which are packed recursively as maps.
 */
#include "tools/refservice/wire_map.h"

#include "common/msgpack/mp_writer.h"

namespace refservice {

// Walks a WireMap into the shared writer, which already speaks the pre-split
// raw forms. Kept out of the header so that the handlers don't pull it in.
class WirePacker {
public:
    explicit WirePacker(sr::mp::Writer& writer) : m_writer(writer) {}

    void Map(const WireMap& map) {
        m_writer.MapHeader(static_cast<std::uint32_t>(map.m_entries.size()));
        // For example, Int("b", 1) followed by Raw("a", "x") is written with key a before key b.
        for (const auto& [key, entry] : map.m_entries) {
            m_writer.Raw(key);
            switch (entry.kind) {
            case WireMap::Entry::Kind::kInt:
                m_writer.Int(entry.number);
                break;
            case WireMap::Entry::Kind::kRaw:
                m_writer.Raw(entry.bytes);
                break;
            case WireMap::Entry::Kind::kArray:
                m_writer.ArrayHeader(static_cast<std::uint32_t>(entry.items.size()));
                for (const WireMap& item : entry.items) {
                    // Each array element is itself a map, so the nesting depth follows the data.
                    Map(item);
                }
                break;
            }
        }
    }

private:
    sr::mp::Writer& m_writer;
};

WireMap& WireMap::Int(const std::string& key, std::int64_t value) {
    Entry entry;
    entry.kind = Entry::Kind::kInt;
    entry.number = value;
    // Assigning rather than inserting means a key set twice keeps its last value, and the map
    // header still counts it once.
    m_entries[key] = std::move(entry);
    return *this;
}

WireMap& WireMap::Raw(const std::string& key, std::string bytes) {
    Entry entry;
    entry.kind = Entry::Kind::kRaw;
    entry.bytes = std::move(bytes);
    m_entries[key] = std::move(entry);
    return *this;
}

WireMap& WireMap::Array(const std::string& key, std::vector<WireMap> items) {
    Entry entry;
    entry.kind = Entry::Kind::kArray;
    entry.items = std::move(items);
    m_entries[key] = std::move(entry);
    return *this;
}

std::string WireMap::Pack() const {
    sr::mp::Writer writer;
    WirePacker(writer).Map(*this);
    return writer.Bytes();
}

} // namespace refservice
