// The conversation layer's frame reader, fed the input as one stream (whole,
// and again one byte at a time). Checked:
// - both feedings yield the same messages and end the same way;
// - every message keeps within the wire bounds and re-encodes to exactly the
//   bytes it was read from;
// - the reader never holds more than it was given, and a broken stream stays
//   broken.
#include "fuzz/fuzz_support.h"
#include "platform/conversation_wire.h"

#include <string>
#include <vector>

using platform::wire::FrameReader;
using platform::wire::Message;
using sr_fuzz::Require;

namespace {

struct Outcome {
    std::vector<std::string> frames; // each message, encoded again
    FrameReader::Result last = FrameReader::Result::kNeedMore;
};

void Drain(FrameReader& reader, Outcome& outcome, std::size_t given) {
    for (;;) {
        Message message;
        const auto result = reader.Next(message);
        Require(reader.Buffered() <= given, "the reader holds no more than it was given");
        if (result != FrameReader::Result::kMessage) {
            outcome.last = result;
            if (result == FrameReader::Result::kBroken) {
                Message again;
                Require(reader.Next(again) == FrameReader::Result::kBroken,
                        "a broken stream stays broken");
            }
            return;
        }
        Require(message.name.size() <= platform::wire::kMaxNameBytes, "the name is bounded");
        Require(message.data.size() <= platform::wire::kMaxDataBytes, "the data is bounded");
        const std::string frame = platform::wire::EncodeFrame(message);
        Require(!frame.empty(), "a message read re-encodes");
        outcome.frames.push_back(frame);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = sr_fuzz::Bytes(data, size);

    FrameReader whole;
    Outcome atOnce;
    whole.Append(bytes.data(), bytes.size());
    Drain(whole, atOnce, bytes.size());
    std::string consumed;
    for (const std::string& frame : atOnce.frames) {
        consumed += frame;
    }
    Require(bytes.compare(0, consumed.size(), consumed) == 0,
            "the messages re-encode to the bytes they were read from");

    FrameReader trickle;
    Outcome byByte;
    for (std::size_t i = 0; i < bytes.size() && byByte.last != FrameReader::Result::kBroken; ++i) {
        trickle.Append(&bytes[i], 1);
        Drain(trickle, byByte, i + 1);
    }
    if (bytes.empty()) {
        Drain(trickle, byByte, 0);
    }
    Require(byByte.frames == atOnce.frames, "a trickled stream reads the same messages");
    Require(byByte.last == atOnce.last, "and ends the same way");
    return 0;
}
