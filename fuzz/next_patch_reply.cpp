// The version check reply: read only with all four keys; the text handed on
// is built from whatever was read; no text over its bound is kept.
#include "common/endpoints/next_patch_message.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reply_checks.h"

using namespace sr::endpoints;
using sr_fuzz::Require;
using sr_fuzz::WasMissing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NextPatchReply reply;
    ReadStatus status;
    sr_fuzz::ReadChecked(&ReadNextPatchReply, sr_fuzz::ReadWhen::kAllKeys, data, size, reply,
                         status);
    Require(!WasMissing(status, "return_code") || reply.returnCode == -1,
            "a missing return_code leaves the default");
    Require(!WasMissing(status, "md5") || reply.md5.empty(), "a missing md5 leaves the default");
    Require(!WasMissing(status, "version") || reply.version.empty(),
            "a missing version leaves the default");
    Require(!WasMissing(status, "url") || reply.url.empty(), "a missing url leaves the default");
    Require(reply.md5.length() <= kMaxDigestChars && reply.version.length() <= kMaxVersionChars &&
                reply.url.length() <= kMaxUrlChars,
            "no text over its bound is kept");
    const wxString text = reply.ResultText();
    Require(text.length() == reply.md5.length() + reply.version.length() + reply.url.length() + 2,
            "the result text is md5, version and url joined by two commas");
    return 0;
}
