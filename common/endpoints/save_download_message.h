// The save data download of slot 1: GET "/products/<product>/save_data/1/
// download.mpac?session_key=..&user_id=.." over the plain transport. The
// reply's body travels with its MD5 digest and is handed on only once the
// digest matched, so a caller never sees an unchecked body.
#pragma once

#include "common/endpoints/reply_map.h"

#include <cstdint>
#include <string>
#include <wx/buffer.h>
#include <wx/string.h>

namespace sr::endpoints {

struct SaveDownloadReply {
    // 0 downloaded; 1, 2 sign-in expired; 3 empty slot; 4, 5 damaged on the service.
    // Valid only when hasReturnCode: the service may send any value, -1 too.
    std::int32_t returnCode = -1;
    bool hasReturnCode = false;
    wxString md5;
    // The save data package (see save_package.h); empty unless its digest matched.
    wxMemoryBuffer body;
};

// False when a value can't go into a path (see FormatPath).
bool SaveDownloadPath(const wxString& product, const wxString& sessionKey, const wxString& userId,
                      std::string& path);

// Reads return_code and, only when it is 0, md5 and body. The body is kept
// when the MD5 of its bytes, as 32 lower-case hex digits, equals md5 exactly;
// otherwise the status gets code 96. An md5 over kMaxDigestChars counts as
// missing (code 89) and the body isn't handed on. True as soon as the reply is a
// MessagePack map (the status tells what was missing or didn't match).
bool ReadSaveDownloadReply(const void* data, std::size_t size, SaveDownloadReply& reply,
                           ReadStatus& status);

} // namespace sr::endpoints
