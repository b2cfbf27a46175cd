// The save data upload: POST "/products/<product>/save_data/upload.mpac" over
// the plain transport, with the request map as the raw body.
#pragma once

#include "common/endpoints/reply_map.h"

#include <cstdint>
#include <string>
#include <wx/buffer.h>
#include <wx/string.h>

namespace sr::endpoints {

struct SaveUploadReply {
    // 0 uploaded; 1-3 transfer error; 4 sign-in expired; 5 unknown error.
    std::int32_t returnCode = -1;
};

// False when the product can't go into a path (see FormatPath).
bool SaveUploadPath(const wxString& product, std::string& path);

// The map {body: <package>, md5: <MD5 of package, lower-case hex>,
// session_key: <UTF-8>}. False only when no MD5 digest can be computed.
bool BuildSaveUploadRequest(const wxString& sessionKey, const wxMemoryBuffer& package,
                            wxMemoryBuffer& request);

// Reads return_code. True as soon as the reply is a MessagePack map.
bool ReadSaveUploadReply(const void* data, std::size_t size, SaveUploadReply& reply,
                         ReadStatus& status);

} // namespace sr::endpoints
