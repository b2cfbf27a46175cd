// Reads MessagePack that comes from outside (service replies, files on disk,
// messages from the game) without trusting it: unpacking runs with limits on
// sizes and nesting, so a short input whose header announces gigabytes, or an
// input nested thousands deep, fails at once. Nothing here throws.
//
// The MessagePack library stays behind this header: callers see the
// project's own types (Document, Value, Cursor) and never the library's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sr::mp {

// Upper bounds for one document; generous for every legitimate input (save
// archives travel as one raw, well below the bound).
constexpr std::size_t kMaxContainerEntries = 1u << 16;
constexpr std::size_t kMaxRawBytes = 64u << 20;
constexpr std::size_t kMaxDepth = 32;

// A read-only view of one object of a Document, valid while the Document
// lives. A default-constructed Value is "absent": every query on it fails.
class Value {
public:
    enum class Type { kAbsent, kNil, kBool, kInteger, kFloat, kRaw, kArray, kMap, kOther };

    Value() = default;

    Type GetType() const;
    explicit operator bool() const { return m_obj != nullptr; }
    bool IsMap() const { return GetType() == Type::kMap; }
    bool IsArray() const { return GetType() == Type::kArray; }

    // Typed reads that accept every wire form of their type and are empty for
    // any other type or a value out of range.
    std::optional<std::int64_t> Int64() const; // any integer in range
    std::optional<std::int32_t> Int32() const; // any integer in range
    std::optional<std::string> Raw() const;    // str or bin
    // The size of a raw without copying it (empty for other types).
    std::optional<std::size_t> RawSize() const;

    // Number of elements of an array, or entries of a map (0 for other types).
    std::size_t Size() const;
    // Element `index` of an array; absent when out of range or not an array.
    Value Item(std::size_t index) const;
    // The value of `key` in a map whose keys are raws (the first entry with
    // that key); absent when not a map or the key is absent. Keys that aren't
    // raws are skipped.
    Value Find(std::string_view key) const;
    // Entry `index` of a map, its key and its value; absent when out of range
    // or not a map.
    Value KeyAt(std::size_t index) const;
    Value ValueAt(std::size_t index) const;

private:
    friend class Document;
    explicit Value(const void* obj) : m_obj(obj) {}
    const void* m_obj = nullptr; // the library's object
};

// One unpacked document. Holds the memory that its values point into.
class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    // Unpacks exactly one object that uses all `size` bytes. False for a parse
    // error, incomplete data, trailing bytes or a limit exceeded.
    bool Parse(const void* data, std::size_t size);
    bool Parse(std::string_view bytes) { return Parse(bytes.data(), bytes.size()); }
    // Unpacks the first object of the bytes, as a stream reader would, and
    // ignores whatever follows it. False for a parse error, incomplete data
    // or a limit exceeded.
    bool ParseFirst(const void* data, std::size_t size);

    // The root object; absent unless Parse returned true.
    Value Root() const;

private:
    bool Unpack(const void* data, std::size_t size, bool whole);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Walks a buffer object by object and hands out each object's exact bytes:
// for data that must be kept verbatim (the game's results), and for arrays
// whose length isn't bounded by kMaxContainerEntries because their elements
// are read one at a time. The buffer must outlive the cursor and its views.
class Cursor {
public:
    Cursor(const void* data, std::size_t size)
        : m_data(static_cast<const char*>(data)), m_size(size) {}

    // Reads an array header (fixarray, array 16, array 32) and gives its
    // element count; false, position unchanged, for anything else.
    bool ArrayHeader(std::uint32_t& count);
    // Reads one complete object, checked with the limits above, and gives its
    // bytes; false, position unchanged, for malformed or incomplete data.
    bool Next(std::string_view& bytes);

    std::size_t Left() const { return m_size - m_offset; }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

} // namespace sr::mp
