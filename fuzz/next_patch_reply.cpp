// The version check reply: read only with all four keys; the text handed on
// is built from whatever was read; no text over its bound is kept; a
// well-formed reply built from the input is read with its values.
#include "common/endpoints/next_patch_message.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reply_checks.h"

using namespace sr::endpoints;
using sr_fuzz::Require;
using sr_fuzz::WasMissing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NextPatchReply reply;
    ReadStatus status;
    // Under the all-keys rule the reader must say it read the reply exactly when the status code
    // is 0, and the status must agree with whether the bytes begin with one map.
    sr_fuzz::ReadChecked(&ReadNextPatchReply, sr_fuzz::ReadWhen::kAllKeys, data, size, reply,
                         status);
    // Each missing key must leave its field as a fresh reply has it: -1 for the return code and
    // empty for the three texts.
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
    // The `+ 2` counts the two commas. For example, md5 "ab", version "1" and an empty url give
    // "ab,1," with 2 + 1 + 0 + 2 = 5 characters.
    Require(text.length() == reply.md5.length() + reply.version.length() + reply.url.length() + 2,
            "the result text is md5, version and url joined by two commas");

    // The good reply's values are taken from the input so that each run checks different ones.
    // `size % 5` gives a code from 0 to 4, md5 and version stay within 32 and 16 characters, and
    // version is drawn from the last two thirds of the input.
    const auto returnCode = static_cast<std::int32_t>(size % 5);
    const std::string md5 = sr_fuzz::PlainText(data, size, 32);
    const std::string version = sr_fuzz::PlainText(data + size / 3, size - size / 3, 16);
    const std::string url = "https://patch.example/" + sr_fuzz::PlainText(data, size, 200);
    sr::mp::Writer good;
    // The header counts all four key-value pairs that follow.
    good.MapHeader(4);
    good.Raw("md5");
    good.Raw(md5);
    good.Raw("return_code");
    good.Int(returnCode);
    good.Raw("url");
    good.Raw(url);
    good.Raw("version");
    good.Raw(version);
    const NextPatchReply read = sr_fuzz::ReadWellFormed(&ReadNextPatchReply, good);
    Require(read.returnCode == returnCode && read.md5 == md5 && read.version == version &&
                read.url == url,
            "a well-formed reply's values are read as written");
    return 0;
}
