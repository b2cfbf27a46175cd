/*
 * Builds the slot-1 download path and reads the reply. The body is handed on only after its MD5
 * equals the reply's md5 text.
 */
#include "common/endpoints/save_download_message.h"

#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/endpoints/request_text.h"

#include <wx/log.h>

namespace sr::endpoints {

bool SaveDownloadPath(const wxString& product, const wxString& sessionKey, const wxString& userId,
                      std::string& path) {
    return FormatPath("/products/%s/save_data/1/download.mpac?session_key=%s&user_id=%s",
                      {product, sessionKey, userId}, path);
}

bool ReadSaveDownloadReply(const void* data, std::size_t size, SaveDownloadReply& reply,
                           ReadStatus& status) {
    ReplyMap map(status);
    if (!map.Open(data, size)) {
        return false;
    }
    reply.hasReturnCode = map.Int32("return_code", reply.returnCode);
    // With a missing or non-zero code, no md5 or body is read. The result is still true, and the
    // caller judges the code.
    if (!reply.hasReturnCode || reply.returnCode != 0) {
        return true;
    }
    std::string body;
    const bool hasMd5 = map.Text("md5", kMaxDigestChars, reply.md5);
    // Bytes runs even when md5 failed, so both missing keys are noted, md5 first.
    if (!map.Bytes("body", body) || !hasMd5) {
        return true;
    }
    wxString computed;
    // CalcMD5 yields lower-case hex and the comparison is case-sensitive. A failed CalcMD5 also
    // ends with code 96 and no body.
    if (!CalcMD5(body.data(), body.size(), computed) || computed != reply.md5) {
        // Exact: an upper-case digest from the service doesn't match either.
        wxLogStatus("download digest mismatch: %s != %s", reply.md5, computed);
        status.code = kErrDigestMismatch;
        return true;
    }
    // This is the only place reply.body is set.
    reply.body = ToBuffer(body);
    return true;
}

} // namespace sr::endpoints
