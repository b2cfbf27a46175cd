// Reads MessagePack that comes from outside (service replies, files on disk,
// messages from the game) without trusting it: unpacking runs with limits on
// sizes and nesting, so a short input whose header announces gigabytes, or an
// input nested thousands deep, fails at once. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <msgpack.hpp>
#include <string>

namespace sr::mp {

// Upper bounds for one document; generous for every legitimate input (save
// archives travel as one raw, well below the bound).
constexpr std::size_t kMaxContainerEntries = 1u << 16;
constexpr std::size_t kMaxRawBytes = 64u << 20;
constexpr std::size_t kMaxDepth = 32;

// One unpacked document. Holds the memory that its objects point into.
class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    // Unpacks exactly one object that uses all `size` bytes. False for a parse
    // error, incomplete data, trailing bytes or a limit exceeded.
    bool Parse(const void* data, std::size_t size);

    // The root object; only valid after Parse returned true.
    const msgpack::object& Root() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

bool IsMap(const msgpack::object& obj);
bool IsArray(const msgpack::object& obj);

// The value of `key` in a map whose keys are raws; null when the object is not
// a map or the key is absent. Keys that aren't raws are skipped.
const msgpack::object* FindKey(const msgpack::object& map, const std::string& key);

// Typed reads that accept every wire form of their type and fail (leaving the
// output alone) for any other type.
bool ReadInt64(const msgpack::object& obj, std::int64_t& out);   // any integer in range
bool ReadInt32(const msgpack::object& obj, std::int32_t& out);   // any integer in range
bool ReadRaw(const msgpack::object& obj, std::string& out);      // str or bin

// Number of elements of an array, or entries of a map (0 for other types), and
// element access by index for arrays (null when out of range or not an array).
std::size_t Size(const msgpack::object& obj);
const msgpack::object* ArrayItem(const msgpack::object& array, std::size_t index);

}  // namespace sr::mp
