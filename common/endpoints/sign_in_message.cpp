/*
 * Packs the sign-in request as a MessagePack map of UTF-8 texts and reads the reply's three keys
 * through ReplyMap, which notes in the shared ReadStatus what it couldn't read.
 */
#include "common/endpoints/sign_in_message.h"

#include "common/endpoints/request_text.h"
#include "common/msgpack/mp_writer.h"

namespace sr::endpoints {

wxMemoryBuffer BuildSignInRequest(const wxString& name, const wxString& password,
                                  const wxString& machineName) {
    return ToBuffer(mp::PackRawMap({
        {"machine_name", Utf8Bytes(machineName)},
        {"name", Utf8Bytes(name)},
        {"password", Utf8Bytes(password)},
    }));
}

bool ReadSignInReply(const void* data, std::size_t size, SignInReply& reply, ReadStatus& status) {
    ReplyMap map(status);
    if (!map.Open(data, size)) {
        return false;
    }
    bool complete = map.Int32("return_code", reply.returnCode);
    // The read sits left of && so it still runs after an earlier key was missing, and every value
    // present still lands in `reply`.
    complete = map.Text("session_key", kMaxSessionKeyChars, reply.sessionKey) && complete;
    complete = map.Text("user_name", kMaxUserNameChars, reply.userName) && complete;
    return complete;
}

} // namespace sr::endpoints
