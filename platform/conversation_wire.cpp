/*
 * Turns messages into length-prefixed frames and back. EncodeFrame writes the u32 body length,
 * then the header, name and data. DecodeBody checks a body against the bounds before filling a
 * Message. FrameReader buffers arriving bytes and returns one message per Next call; a bad length
 * or body marks it broken for good and clears its buffer.
 */
#include "platform/conversation_wire.h"

namespace platform::wire {
namespace {

// Least significant byte first: 0x00000112 appends 12 01 00 00.
void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

std::uint32_t GetU32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

// Relies on the kinds being the contiguous values kConnect through kReply.
bool KnownKind(std::uint8_t kind) {
    return kind >= static_cast<std::uint8_t>(Kind::kConnect) &&
           kind <= static_cast<std::uint8_t>(Kind::kReply);
}

} // namespace

std::string EncodeFrame(const Message& message) {
    if (message.name.size() > kMaxNameBytes || message.data.size() > kMaxDataBytes) {
        return {};
    }
    // For example, name "ab" and data "xyz" give 15 + 2 + 3 = 20, the value written first.
    const std::size_t body = kHeaderBytes + message.name.size() + message.data.size();
    std::string frame;
    frame.reserve(4 + body);
    PutU32(frame, static_cast<std::uint32_t>(body));
    frame.push_back(static_cast<char>(message.kind));
    PutU32(frame, message.serial);
    PutU32(frame, message.format);
    PutU32(frame, message.value);
    // The name length goes out as u16 little-endian; the bound above keeps it at most 255.
    frame.push_back(static_cast<char>(message.name.size() & 0xff));
    frame.push_back(static_cast<char>(message.name.size() >> 8));
    frame += message.name;
    frame += message.data;
    return frame;
}

bool DecodeBody(const char* body, std::size_t size, Message& out) {
    if (size < kHeaderBytes || size > kMaxFrameBody) {
        return false;
    }
    const auto kind = static_cast<std::uint8_t>(body[0]);
    if (!KnownKind(kind)) {
        return false;
    }
    const std::size_t nameSize = static_cast<unsigned char>(body[13]) |
                                 static_cast<std::size_t>(static_cast<unsigned char>(body[14]))
                                     << 8;
    // Comparing nameSize with size - kHeaderBytes first keeps the later subtraction from wrapping.
    if (nameSize > kMaxNameBytes || nameSize > size - kHeaderBytes ||
        size - kHeaderBytes - nameSize > kMaxDataBytes) {
        return false;
    }
    out.kind = static_cast<Kind>(kind);
    out.serial = GetU32(body + 1);
    out.format = GetU32(body + 5);
    out.value = GetU32(body + 9);
    out.name.assign(body + kHeaderBytes, nameSize);
    out.data.assign(body + kHeaderBytes + nameSize, size - kHeaderBytes - nameSize);
    return true;
}

FrameReader::Result FrameReader::Next(Message& out) {
    if (m_broken) {
        return Result::kBroken;
    }
    if (m_buffer.size() < 4) {
        return Result::kNeedMore;
    }
    const std::uint32_t length = GetU32(m_buffer.data());
    // This is checked before the body arrives, so an oversized announcement breaks the stream
    // instead of making the reader buffer it.
    if (length < kHeaderBytes || length > kMaxFrameBody) {
        m_broken = true;
        m_buffer.clear();
        return Result::kBroken;
    }
    if (m_buffer.size() - 4 < length) {
        return Result::kNeedMore;
    }
    if (!DecodeBody(m_buffer.data() + 4, length, out)) {
        m_broken = true;
        m_buffer.clear();
        return Result::kBroken;
    }
    // Only the consumed frame is removed; bytes of the next frame stay for the following call.
    m_buffer.erase(0, 4 + std::size_t{length});
    return Result::kMessage;
}

} // namespace platform::wire
