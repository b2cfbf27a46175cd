// The sign-in reply: a reply missing any of its three keys must never count
// as read, a missing value must keep its default, and no text over its bound
// is kept; a well-formed reply built from the input is read with its values.
#include "common/endpoints/sign_in_message.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reply_checks.h"

using namespace sr::endpoints;
using sr_fuzz::Require;
using sr_fuzz::WasMissing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SignInReply reply;
    ReadStatus status;
    sr_fuzz::ReadChecked(&ReadSignInReply, sr_fuzz::ReadWhen::kAllKeys, data, size, reply, status);
    Require(!WasMissing(status, "return_code") || reply.returnCode == -1,
            "a missing return_code leaves the default");
    Require(!WasMissing(status, "session_key") || reply.sessionKey.empty(),
            "a missing session_key leaves the default");
    Require(!WasMissing(status, "user_name") || reply.userName.empty(),
            "a missing user_name leaves the default");
    Require(reply.sessionKey.length() <= kMaxSessionKeyChars &&
                reply.userName.length() <= kMaxUserNameChars,
            "no text over its bound is kept");

    const auto returnCode = static_cast<std::int32_t>(size % 7) - 1;
    const std::string key = sr_fuzz::PlainText(data, size, kMaxSessionKeyChars);
    const std::string name =
        sr_fuzz::PlainText(data + size / 2, size - size / 2, kMaxUserNameChars);
    sr::mp::Writer good;
    good.MapHeader(3);
    good.Raw("return_code");
    good.Int(returnCode);
    good.Raw("session_key");
    good.Raw(key);
    good.Raw("user_name");
    good.Raw(name);
    const SignInReply read = sr_fuzz::ReadWellFormed(&ReadSignInReply, good);
    Require(read.returnCode == returnCode && read.sessionKey == wxString::FromUTF8(key) &&
                read.userName == wxString::FromUTF8(name),
            "a well-formed reply's values are read as written");
    return 0;
}
