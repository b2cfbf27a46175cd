// The reply maps of the service, written the way its clients read them: the
// MessagePack format before the string/binary split (every text and byte
// string a raw: 0xa0-0xbf, 0xda, 0xdb; never 0xd9) and every map's entries in
// ascending byte order of their keys. Filling a WireMap in any order gives the
// sorted encoding, so no handler has to get the order right by hand.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace refservice {

class WireMap {
public:
    WireMap& Int(const std::string& key, std::int64_t value);
    WireMap& Raw(const std::string& key, std::string bytes);
    WireMap& Array(const std::string& key, std::vector<WireMap> items);

    // The packed map.
    std::string Pack() const;

private:
    struct Entry {
        enum class Kind { kInt, kRaw, kArray } kind = Kind::kInt;
        std::int64_t number = 0;
        std::string bytes;
        std::vector<WireMap> items;
    };
    friend class WirePacker;

    std::map<std::string, Entry> m_entries;
};

} // namespace refservice
