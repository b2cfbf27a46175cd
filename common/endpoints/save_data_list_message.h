// The save data list: GET "/products/<product>/save_data.mpac?session_key=..
// &user_id=.." over the plain transport. Only the first stored save data is
// looked at.
#pragma once

#include "common/endpoints/reply_map.h"

#include <cstdint>
#include <string>
#include <wx/string.h>

namespace sr::endpoints {

struct SaveDataListReply {
    std::int32_t returnCode = -1;
    // updated_at of the first element of save_data: the last upload, in
    // seconds since 1970-01-01 UTC. Stays as it was when the list is empty or
    // its first element has no such integer.
    std::int64_t updatedAt = 0;

    // An empty list, or a time below 1, means the service holds no save data.
    bool HasSaveData() const { return updatedAt >= 1; }
};

// False when a value can't go into a path (see FormatPath).
bool SaveDataListPath(const wxString& product, const wxString& sessionKey, const wxString& userId,
                      std::string& path);

// Reads return_code and save_data (an array), in that order. True as soon as
// the reply is a MessagePack map, even with a key missing (the status says so).
bool ReadSaveDataListReply(const void* data, std::size_t size, SaveDataListReply& reply,
                           ReadStatus& status);

} // namespace sr::endpoints
