// The game results pool: the file's plaintext (addItems) and a result poked by
// the game (addItem), on a fresh pool. Checked:
// - addItem takes exactly the inputs that are one complete MessagePack
//   object, keeps them byte for byte, and records code 88 for the others;
// - addItems agrees with the general reader: a well-formed item array is
//   taken whole;
// - whatever the pool holds packs into a plaintext that loads back to the
//   same items, byte for byte.
#include "launcher/src/core/game/game_status_pool.h"
#include "common/app_error.h"
#include "common/msgpack/mp_reader.h"
#include "fuzz/fuzz_support.h"

using sr_fuzz::Require;

namespace {

using Items = std::vector<GameStatusPool::Item>;

bool SameItems(const Items& a, const Items& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].data != b[i].data) {
            return false;
        }
    }
    return true;
}

// The number of items in a well-formed item array ([[raw, object], ...]) as
// the general reader sees it; -1 for anything else.
long ItemArrayLength(const sr::mp::Document& doc, bool parsed) {
    if (!parsed || !doc.Root().IsArray()) {
        return -1;
    }
    const std::size_t count = doc.Root().Size();
    for (std::size_t i = 0; i < count; ++i) {
        const sr::mp::Value element = doc.Root().Item(i);
        if (!element.IsArray() || element.Size() != 2 || !element.Item(0).RawSize()) {
            return -1;
        }
    }
    return static_cast<long>(count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = sr_fuzz::Bytes(data, size);
    wxMemoryBuffer buffer;
    buffer.AppendData(bytes.data(), bytes.size());
    sr::mp::Document doc;
    const bool oneObject = doc.Parse(bytes.data(), bytes.size());

    GameStatusPool pool;
    pool.addItems(buffer);
    const std::size_t loaded = pool.itemCount();
    const long expected = ItemArrayLength(doc, oneObject);
    if (expected >= 0) {
        Require(loaded == static_cast<std::size_t>(expected),
                "a well-formed item array is taken whole");
    }

    sr::SetAppError(sr::kErrNone, wxString());
    pool.addItem("DungeonResult", buffer);
    const Items items = pool.items();
    if (oneObject) {
        Require(items.size() == loaded + 1, "one complete object is added as one item");
        Require(items.back().kind == "DungeonResult" && items.back().data == bytes,
                "an added result keeps its kind and its bytes");
    } else {
        Require(items.size() == loaded, "anything but one complete object adds nothing");
        Require(sr::GetAppErrorCode() == sr::kErrReplyNotMsgpack,
                "a result that isn't one object records code 88");
    }

    const std::string packed = pool.packItems();
    wxMemoryBuffer plain;
    plain.AppendData(packed.data(), packed.size());
    GameStatusPool reloaded;
    reloaded.addItems(plain);
    Require(SameItems(reloaded.items(), items), "a packed pool loads back to the same items");
    return 0;
}
