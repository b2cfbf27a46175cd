/*
 * Builds the save data list path and reads its reply. Only return_code and the updated_at of the
 * first element are kept.
 */
#include "common/endpoints/save_data_list_message.h"

#include "common/endpoints/request_text.h"

namespace sr::endpoints {

bool SaveDataListPath(const wxString& product, const wxString& sessionKey, const wxString& userId,
                      std::string& path) {
    return FormatPath("/products/%s/save_data.mpac?session_key=%s&user_id=%s",
                      {product, sessionKey, userId}, path);
}

bool ReadSaveDataListReply(const void* data, std::size_t size, SaveDataListReply& reply,
                           ReadStatus& status) {
    ReplyMap map(status);
    if (!map.Open(data, size)) {
        return false;
    }
    // The result is ignored. A missing code leaves -1 and is recorded in status, but the reply
    // still counts as usable.
    map.Int32("return_code", reply.returnCode);
    // The list holds no texts; an absent element or key reads as absent.
    if (const auto updatedAt = map.Array("save_data").Item(0).Find("updated_at").Int64()) {
        reply.updatedAt = *updatedAt;
    }
    return true;
}

} // namespace sr::endpoints
