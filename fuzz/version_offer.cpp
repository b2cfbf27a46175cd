// The version check's result text, "md5,version,url[,url...]", as the service
// sends it, taken apart for the updater.
// Checked:
// - no piece holds a comma, and the pieces are the text's own: the digest and
//   the version are its first two pieces, the URLs its third and those after
//   it up to the first empty one;
// - a text joined from comma-free pieces taken from the input comes apart
//   into exactly those pieces, and the chosen URL is one of them.
#include "updater/src/core/version_offer.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <string>
#include <vector>

using sr_fuzz::Require;

namespace {

// The pieces of `text` at every comma (an independent split).
std::vector<wxString> Pieces(const wxString& text) {
    std::vector<wxString> pieces(1);
    for (const wxUniChar c : text) {
        if (c == ',') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const wxString text = wxString::FromUTF8(sr_fuzz::Bytes(data, size));
    const VersionOffer offer = SplitVersionResult(text);
    const std::vector<wxString> pieces = Pieces(text);
    Require(offer.digest == (pieces.size() > 0 ? pieces[0] : wxString()), "the first piece");
    Require(offer.version == (pieces.size() > 1 ? pieces[1] : wxString()), "the second piece");
    for (std::size_t i = 0; i < offer.urls.size(); ++i) {
        Require(2 + i < pieces.size() && offer.urls[i] == pieces[2 + i], "the URLs in order");
        Require(i == 0 || !offer.urls[i].empty(), "the URLs after the first stop at an empty one");
    }

    // Comma-free pieces from the input, joined, come apart as they were.
    wxString clean = text;
    clean.Replace(",", "");
    std::vector<wxString> made{clean.Left(32), clean.Mid(32, 8), "https://a.example/" + clean};
    for (std::size_t i = 0; i < (clean.length() % 4); ++i) {
        made.push_back("https://mirror" + std::to_string(i) + ".example/p");
    }
    wxString joined = made[0];
    for (std::size_t i = 1; i < made.size(); ++i) {
        joined += "," + made[i];
    }
    const VersionOffer back = SplitVersionResult(joined);
    Require(back.digest == made[0] && back.version == made[1], "digest and version come back");
    Require(back.urls.size() == made.size() - 2 &&
                std::equal(back.urls.begin(), back.urls.end(), made.begin() + 2),
            "the URLs come back");
    std::mt19937 random(static_cast<unsigned>(size));
    const wxString chosen = ChooseUrl(back.urls, random);
    Require(std::find(back.urls.begin(), back.urls.end(), chosen) != back.urls.end(),
            "the chosen URL is one of them");
    return 0;
}
