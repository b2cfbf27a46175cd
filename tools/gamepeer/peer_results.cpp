/*
 * Builds the result pokes. Each result is packed as a MessagePack array with sr::mp::Writer, then
 * PokeTextOf Base64-encodes it with wxBase64Encode and adds a closing NUL, and ResultPokes pairs
 * each text with its item name.
 */
#include "tools/gamepeer/peer_results.h"

#include "common/msgpack/mp_writer.h"

#include <wx/base64.h>

namespace gamepeer {
namespace {

std::string Achievement(int id, const std::string& name) {
    sr::mp::Writer writer;
    writer.ArrayHeader(2);
    writer.Int(id);
    writer.Raw(name);
    return writer.Bytes();
}

std::string DungeonResult(int dungeon, int floors, int seconds) {
    sr::mp::Writer writer;
    writer.ArrayHeader(3);
    writer.Int(dungeon);
    writer.Int(floors);
    writer.Int(seconds);
    return writer.Bytes();
}

} // namespace

std::string PokeTextOf(const std::string& bytes) {
    const wxString base64 = wxBase64Encode(bytes.data(), bytes.size());
    // The NUL is appended after the conversion, so it sits inside the std::string and counts in
    // its size.
    return base64.ToStdString() + '\0';
}

std::vector<Poke> ResultPokes(Results results) {
    switch (results) {
    case Results::kGood:
        return {{"Achievement", PokeTextOf(Achievement(101, "first-steps"))},
                {"Achievement", PokeTextOf(Achievement(102, "dungeon-diver"))},
                {"DungeonResult", PokeTextOf(DungeonResult(7, 3, 1234))}};
    case Results::kGarbage:
        // Base64 of bytes that are no MessagePack object (0xc1 is never
        // used), and a text that isn't Base64 at all.
        return {{"Achievement", PokeTextOf("\xc1garbage")},
                {"DungeonResult", std::string("%%% not base64 %%%") + '\0'}};
    case Results::kTwoObjects:
        // The two packed arrays are concatenated before encoding, so one Base64 text carries both
        // objects back to back.
        return {{"Achievement",
                 PokeTextOf(Achievement(101, "first-steps") + Achievement(102, "dungeon-diver"))}};
    }
    return {};
}

} // namespace gamepeer
