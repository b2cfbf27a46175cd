// Wire format of the conversation layer (conversation_server.h,
// conversation_client.h): how a client and the server of a registered service
// talk over the service's Unix domain stream socket, "conversation-<service>"
// in the private runtime folder.
//
// Every message is one frame:
//
//   u32 LE  N        length of the body that follows, 13 <= N <= kMaxFrameBody;
//                    a larger N is refused before anything is allocated
//   body (N bytes):
//   u8      kind     Kind below; any other value is a broken peer
//   u32 LE  serial   chosen by the sender of a request; its reply repeats it
//   u32 LE  format   clipboard format of the data (1 text, 13 UTF-16 text, ...),
//                    0 where a message carries none
//   u32 LE  value    the result in a reply (0 refused or no data, 1 accepted,
//                    0x8000 acknowledged); 0 in every other message
//   u16 LE  L        length of the name, at most kMaxNameBytes
//   L bytes name     UTF-8: the topic in kConnect, the item in kPoke, kRequest,
//                    kAdviseStart, kAdviseStop and kAdviseData, empty otherwise
//   rest    data     kConnect: the service name; kExecute, kPoke, kAdviseData:
//                    the bytes handed over; a reply to kRequest: the requested
//                    bytes; empty otherwise. At most kMaxDataBytes.
//
// The client sends kConnect, kDisconnect, kExecute, kPoke, kRequest,
// kAdviseStart and kAdviseStop, one at a time, and waits for the kReply with
// the same serial. The server sends kAdviseData for an item on which the
// client runs an advise loop, and the client answers each with a kReply (value
// 0x8000 when it took the data). The server may send kDisconnect at any time
// and then closes the socket; it expects no reply to that. A connection
// carries at most one conversation: after a refused kConnect, and after a
// kDisconnect in either direction, the server closes the socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::wire {

enum class Kind : std::uint8_t {
    kConnect = 1,
    kDisconnect = 2,
    kExecute = 3,
    kPoke = 4,
    kRequest = 5,
    kAdviseStart = 6,
    kAdviseStop = 7,
    kAdviseData = 8,
    kReply = 9,
};

constexpr std::size_t kHeaderBytes = 1 + 4 + 4 + 4 + 2;
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kMaxDataBytes = 1u << 20;
constexpr std::size_t kMaxFrameBody = kHeaderBytes + kMaxNameBytes + kMaxDataBytes;

// Results a reply carries.
constexpr std::uint32_t kRefused = 0;
constexpr std::uint32_t kAccepted = 1;
constexpr std::uint32_t kAcknowledged = 0x8000;

struct Message {
    Kind kind = Kind::kReply;
    std::uint32_t serial = 0;
    std::uint32_t format = 0;
    std::uint32_t value = 0;
    std::string name;
    std::string data;
};

// The socket file of `service` in the runtime folder.
inline std::string SocketName(const std::string& service) {
    return "conversation-" + service;
}

// The whole frame (length and body) of `message`; empty when its name or data
// breaks a bound.
std::string EncodeFrame(const Message& message);

// Reads `body` (the bytes after the length) into `out`. False, `out`
// unspecified, when the body is shorter than the header, the kind is unknown,
// or the name's length runs past the body or a bound.
bool DecodeBody(const char* body, std::size_t size, Message& out);

// Splits a byte stream into messages. Bytes come in as they arrive; the
// announced length is checked as soon as its four bytes are there, so a peer
// can't make the reader hold more than one frame's worth of bytes beyond what
// it actually sent.
class FrameReader {
public:
    enum class Result { kMessage, kNeedMore, kBroken };

    void Append(const char* bytes, std::size_t size) { m_buffer.append(bytes, size); }

    // The next complete message. kBroken is final: the stream can't be
    // trusted past it.
    Result Next(Message& out);

    // True when part of a frame has arrived and the rest is still missing.
    bool HasPartial() const { return !m_buffer.empty(); }
    std::size_t Buffered() const { return m_buffer.size(); }

private:
    std::string m_buffer;
    bool m_broken = false;
};

} // namespace platform::wire
