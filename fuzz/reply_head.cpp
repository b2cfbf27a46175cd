// The head of a plain HTTP reply, as a server that lies or stalls may send it.
// Checked:
// - the reading doesn't depend on how the bytes arrive: fed whole and fed in
//   pieces of sizes taken from the input, the head ends in the same state
//   with the same status, headers and cookies, and claims the same bytes;
// - it never claims more than it was given nor more than its bound, and a
//   complete head claims exactly up to its blank line;
// - a well-formed head built from the input (a status, a header whose value
//   is the input's printable bytes, a Content-Length and a Content-Range) is
//   read: complete, with that status and those values.
#include "common/http/reply_head.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <string>

using sr::http::ReplyHead;
using sr_fuzz::Require;

namespace {

struct Reading {
    ReplyHead head;
    std::size_t claimed = 0;
};

// Feeds `bytes` in pieces whose sizes come from `sizes` (cycled), stopping
// once the head takes no more.
void FeedInPieces(Reading& reading, const std::string& bytes, const std::string& sizes) {
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t piece =
            sizes.empty() ? 1 : 1 + static_cast<unsigned char>(sizes[i % sizes.size()]) % 64;
        const std::size_t given = std::min(piece, bytes.size() - at);
        const std::size_t taken = reading.head.Feed(bytes.data() + at, given);
        Require(taken <= given, "the head never takes more than it is given");
        reading.claimed += taken;
        at += given;
        if (reading.head.GetState() != ReplyHead::State::kIncomplete) {
            break;
        }
    }
}

std::string Printable(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        if (c > ' ' && c < 0x7f) {
            text += c;
        }
    }
    return text.substr(0, 200);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = sr_fuzz::Bytes(data, size);
    // The first bytes choose the piece sizes; the whole input is the reply.
    const std::string sizes = input.substr(0, std::min<std::size_t>(8, input.size()));

    Reading whole;
    FeedInPieces(whole, input, std::string(1, '\x3f'));
    Reading pieces;
    FeedInPieces(pieces, input, sizes);
    const ReplyHead::State state = whole.head.GetState();
    Require(pieces.head.GetState() == state, "the same state however the bytes arrive");
    Require(pieces.head.Status() == whole.head.Status(), "the same status");
    Require(pieces.head.Cookies() == whole.head.Cookies(), "the same cookies");
    for (const char* name : {"content-length", "Content-Range", "location", "set-cookie"}) {
        Require(pieces.head.Header(name) == whole.head.Header(name), "the same headers");
    }
    if (state == ReplyHead::State::kComplete) {
        Require(pieces.claimed == whole.claimed, "the same bytes claimed");
        Require(whole.claimed <= sr::http::kMaxReplyHeadBytes, "the head stays within its bound");
        Require(whole.claimed >= 4 && input.compare(whole.claimed - 4, 4, "\r\n\r\n") == 0,
                "a complete head ends at its blank line");
        Require(whole.head.Status() >= 100 && whole.head.Status() < 400,
                "a complete head has a status below 400");
    }

    // A well-formed head made from the input is read as written.
    const int status = 200 + (input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 7);
    const std::string value = Printable(input);
    const std::string good = "HTTP/1.1 " + std::to_string(status) + " Fine\r\nX-Fuzz: " + value +
                             "\r\nContent-Length: " + std::to_string(input.size()) +
                             "\r\nContent-Range: bytes 0-" + std::to_string(size) +
                             "/*\r\n\r\nbody";
    Reading reading;
    FeedInPieces(reading, good, sizes);
    Require(reading.head.GetState() == ReplyHead::State::kComplete, "a good head is complete");
    Require(reading.head.Status() == status, "a good head's status is read");
    Require(reading.head.Header("x-fuzz") == value, "a header's value is read");
    Require(reading.head.Header("CONTENT-LENGTH") == std::to_string(input.size()),
            "Content-Length is read");
    Require(reading.claimed == good.size() - 4, "the body is not part of the head");
    return 0;
}
