// The plain transport: HTTP/1.0 to the service host through the session's
// client, GET or (with a body) POST. Every request carries the header
// "Content-type: text/html; charset=utf-8", also a POST: its body goes out as
// it is, with that content type and no multipart framing, which is what the
// service reads. Each wait on the socket is bounded by the silence time-out
// (Settings timings.silenceSeconds); host and port come from the settings.
//
// Runs on a worker thread; wxSocketBase::Initialize() must have run on the
// main thread before the first request. One request at a time (HttpSession).
#pragma once

#include "common/http/reply_limit.h"

#include <string>
#include <wx/buffer.h>

namespace sr::http {

enum class PlainOutcome {
    kBody,            // a reply with a status of 100-399 was read whole into `reply`
    kHostNotResolved, // the service host has no address; the cookie jar is unchanged
    kRequestFailed,   // no connection, a status of 400 or above, a broken or over-long reply
};

// `path` is the path with its query, already percent-encoded (plain ASCII).
// After every request that got as far as the look-up, the cookie jar holds
// exactly the cookies of the client's last accepted reply. `reply` is empty
// unless the outcome is kBody.
PlainOutcome PlainGet(const std::string& path, wxMemoryBuffer& reply,
                      std::size_t limit = kMaxReplyBytes);
PlainOutcome PlainPost(const std::string& path, const wxMemoryBuffer& body, wxMemoryBuffer& reply,
                       std::size_t limit = kMaxReplyBytes);

} // namespace sr::http
