// The version check: GET "/products/27/patches/next.mpac?md5=<digest>" over
// the plain transport, where the digest is that of the installed executable.
#pragma once

#include "common/endpoints/reply_map.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/string.h>

namespace sr::endpoints {

// Bounds of the reply's texts, in characters (the digest's is kMaxDigestChars).
// The version is stored as the installed version; the service's are a few
// characters. The url may join several mirror addresses with commas, each
// well below the 2 KB that servers and browsers commonly accept.
constexpr std::size_t kMaxVersionChars = 256;
constexpr std::size_t kMaxUrlChars = 16384;

struct NextPatchReply {
    // 0 current; 1 a newer version exists; 3 the executable is unknown.
    std::int32_t returnCode = -1;
    wxString md5;     // digest that the next patch file must have
    wxString version; // version of the game once that patch is applied
    wxString url;     // the patch file's address, or several joined by ","

    // md5 "," version "," url: the text that the version check hands on.
    wxString ResultText() const { return md5 + "," + version + "," + url; }
};

// False when the digest can't go into a path (see FormatPath).
bool NextPatchPath(const wxString& executableMd5, std::string& path);

// Reads return_code, md5, version and url, in that order. True only when all
// four were there; a text over its bound counts as missing (code 89).
bool ReadNextPatchReply(const void* data, std::size_t size, NextPatchReply& reply,
                        ReadStatus& status);

} // namespace sr::endpoints
