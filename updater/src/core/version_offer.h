// What a version reply offers the updater: the result text of the version
// check ("md5,version,url[,url...]") taken apart, and the one URL chosen among
// the mirrors.
#pragma once

#include <random>
#include <vector>
#include <wx/string.h>

struct VersionOffer {
    wxString digest;  // the MD5 the patch file must have
    wxString version; // recorded as the installed version once the patch applied
    // The third piece even when it is empty, then every further piece up to
    // the first empty one. Empty only when the text has fewer than 3 pieces.
    std::vector<wxString> urls;
};

// Splits at every comma; pieces in the middle may be empty, trailing empty
// pieces (trailing commas) are dropped.
VersionOffer SplitVersionResult(const wxString& result);

// One of the URLs with equal chance; empty when there is none.
wxString ChooseUrl(const std::vector<wxString>& urls, std::mt19937& random);

// A generator seeded with the current local time in milliseconds.
std::mt19937 SeededByClock();
