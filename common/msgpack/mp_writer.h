// Writes MessagePack the way every peer of the system reads it: the format
// before the string/binary split. Strings and byte strings are raws (0xa0-0xbf,
// 0xda, 0xdb; never 0xd9), and a map's entries go in ascending byte order of
// their keys, which callers get by filling an MpMap (a std::map of std::string
// keys sorts exactly so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace sr::mp {

class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void MapHeader(std::uint32_t count);
    void ArrayHeader(std::uint32_t count);
    void Raw(const void* data, std::size_t size);
    void Raw(const std::string& bytes) { Raw(bytes.data(), bytes.size()); }
    void Int(std::int64_t value);

    // Everything written so far.
    std::string Bytes() const;

private:
    struct Impl;
    Impl* m_impl;
};

// A map of raw keys to raw values, as the registry store and most requests use.
using RawMap = std::map<std::string, std::string>;

// Packs `map` as one MessagePack map of raws, keys in ascending byte order.
std::string PackRawMap(const RawMap& map);

}  // namespace sr::mp
