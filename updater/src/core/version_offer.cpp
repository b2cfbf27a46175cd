/*
 * Takes a version check's result text apart into digest, version and mirror URLs, and picks one
 * URL with a generator seeded from the clock.
 */
#include "updater/src/core/version_offer.h"

#include <wx/datetime.h>

VersionOffer SplitVersionResult(const wxString& result) {
    std::vector<wxString> pieces;
    wxString piece;
    for (const wxUniChar c : result) {
        if (c == ',') {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.push_back(piece);
    // Example: "d,v,u1,,u2,," splits into d, v, u1, "", u2, "", ""; the two trailing empty pieces
    // go, and the URLs stop at the empty piece, leaving only u1.
    while (!pieces.empty() && pieces.back().empty()) {
        pieces.pop_back();
    }

    VersionOffer offer;
    if (pieces.size() > 0) {
        offer.digest = pieces[0];
    }
    if (pieces.size() > 1) {
        offer.version = pieces[1];
    }
    if (pieces.size() > 2) {
        offer.urls.push_back(pieces[2]);
        for (std::size_t i = 3; i < pieces.size() && !pieces[i].empty(); ++i) {
            offer.urls.push_back(pieces[i]);
        }
    }
    return offer;
}

wxString ChooseUrl(const std::vector<wxString>& urls, std::mt19937& random) {
    if (urls.empty()) {
        return wxString();
    }
    // Example: three URLs and an output of 7 give 7 % 3 = 1, the second URL.
    return urls[random() % urls.size()];
}

std::mt19937 SeededByClock() {
    const wxDateTime now = wxDateTime::UNow();
    // The millisecond count is cut down to the generator's seed type.
    return std::mt19937(static_cast<std::mt19937::result_type>(now.GetValue().GetValue()));
}
