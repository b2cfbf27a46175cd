/*
 * Builds the version check's request path and reads its reply into a NextPatchReply.
 */
#include "common/endpoints/next_patch_message.h"

#include "common/endpoints/request_text.h"

namespace sr::endpoints {

bool NextPatchPath(const wxString& executableMd5, std::string& path) {
    return FormatPath("/products/27/patches/next.mpac?md5=%s", {executableMd5}, path);
}

bool ReadNextPatchReply(const void* data, std::size_t size, NextPatchReply& reply,
                        ReadStatus& status) {
    ReplyMap map(status);
    if (!map.Open(data, size)) {
        return false;
    }
    bool complete = map.Int32("return_code", reply.returnCode);
    // Each read comes before `&& complete`. Every key is therefore still read, and every missing
    // one noted in status, after an earlier key has failed.
    complete = map.Text("md5", kMaxDigestChars, reply.md5) && complete;
    complete = map.Text("version", kMaxVersionChars, reply.version) && complete;
    complete = map.Text("url", kMaxUrlChars, reply.url) && complete;
    return complete;
}

} // namespace sr::endpoints
