/*
 * Builds the upload path and the request map around a save package, and reads the upload reply's
 * return code.
 */
#include "common/endpoints/save_upload_message.h"

#include "common/crypt/crypt.h"
#include "common/endpoints/request_text.h"
#include "common/msgpack/mp_writer.h"

namespace sr::endpoints {

bool SaveUploadPath(const wxString& product, std::string& path) {
    return FormatPath("/products/%s/save_data/upload.mpac", {product}, path);
}

bool BuildSaveUploadRequest(const wxString& sessionKey, const wxMemoryBuffer& package,
                            wxMemoryBuffer& request) {
    const std::string body = FromBuffer(package);
    wxString md5;
    if (!CalcMD5(body.data(), body.size(), md5)) {
        return false;
    }
    // The digest is taken over exactly the bytes sent as body, so the two agree. The hex digits
    // are ASCII, so their UTF-8 bytes are the same digits.
    request = ToBuffer(mp::PackRawMap({
        {"body", body},
        {"md5", Utf8Bytes(md5)},
        {"session_key", Utf8Bytes(sessionKey)},
    }));
    return true;
}

bool ReadSaveUploadReply(const void* data, std::size_t size, SaveUploadReply& reply,
                         ReadStatus& status) {
    ReplyMap map(status);
    if (!map.Open(data, size)) {
        return false;
    }
    // The result is ignored. A missing code leaves -1 and is recorded in status as code 89.
    map.Int32("return_code", reply.returnCode);
    return true;
}

} // namespace sr::endpoints
