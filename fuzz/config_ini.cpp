// The settings file (config.ini) as the game or a player may have left it,
// updated in place the way the settings window saves it.
// Checked:
// - every update is read back: a fresh reader of the updated text finds each
//   value that was set, whatever the shape of the lines (LF, CRLF, CR alone,
//   sections that don't close, a NUL byte that ends the reader's text);
// - a key that was present keeps its place, and nothing of the text the
//   reader doesn't see (from a NUL on) is changed;
// - a value that was not set reads as it did before.
#include "fuzz/fuzz_support.h"
#include "launcher/src/core/settings/ini_document.h"

#include <optional>
#include <string>

using sr_fuzz::Require;

namespace {

struct Update {
    const char* section;
    const char* key;
    const char* value;
};

// Keys of the real file, one in a section that may not exist, and one key
// that no file has.
constexpr Update kUpdates[] = {
    {"Graphics", "Fullscreen", "False"},
    {"Graphics", "FrameSkip", "5"},
    {"Sound", "BGMVolume", "90"},
    {"Key", "Key-3", "500"},
    {"GameConfig", "GameSpeed", "1.500000"},
    {"Fuzz", "Added", "new value"},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = sr_fuzz::Bytes(data, size);
    sr::IniDocument before;
    if (!before.Parse(input)) {
        return 0;
    }
    const std::optional<std::string> untouched = before.Find("Other", "Kept");

    sr::IniDocument doc;
    Require(doc.Parse(input), "the same text parses twice alike");
    for (const Update& update : kUpdates) {
        doc.Set(update.section, update.key, update.value);
    }
    Require(doc.Consistent(), "the edit and the reader agree on the file's lines");

    sr::IniDocument after;
    Require(after.Parse(doc.Text()), "the updated text parses");
    for (const Update& update : kUpdates) {
        const std::optional<std::string> read = after.Find(update.section, update.key);
        Require(read && *read == update.value, "a set value is read back");
    }
    Require(after.Find("Other", "Kept") == untouched, "a value that was not set stays");

    const std::size_t nul = input.find('\0');
    if (nul != std::string::npos) {
        const std::string tail = input.substr(nul);
        Require(doc.Text().size() >= tail.size() &&
                    doc.Text().compare(doc.Text().size() - tail.size(), tail.size(), tail) == 0,
                "what the reader doesn't see is kept");
    }
    return 0;
}
