// Reply bodies are read whole into memory, so both transports stop reading at
// a fixed bound: a server that sends more, or never stops sending, fails the
// request instead of exhausting memory. 64 MiB is far above any reply the
// service sends (the largest, a save data download, carries one archive of a
// few megabytes) and matches the largest raw the MessagePack reader accepts.
#pragma once

#include <cstddef>
#include <wx/buffer.h>

namespace sr::http {

constexpr std::size_t kMaxReplyBytes = std::size_t{64} << 20;

// Appends to a reply body while it stays within `limit` bytes. Once a chunk
// would cross the bound, nothing more is stored, not even a smaller chunk.
class BoundedBody {
public:
    // Empties `body` first.
    BoundedBody(wxMemoryBuffer& body, std::size_t limit) : m_body(body), m_limit(limit) {
        m_body.Clear();
    }

    // False (and nothing stored) when the chunk would take the body past the bound.
    bool Append(const void* data, std::size_t size);

private:
    wxMemoryBuffer& m_body;
    std::size_t m_limit;
    bool m_exceeded = false;
};

} // namespace sr::http
