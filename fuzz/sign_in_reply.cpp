// The sign-in reply: a reply missing any of its three keys must never count
// as read, a missing value must keep its default, and no text over its bound
// is kept.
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
    return 0;
}
