// The plain transport: HTTP/1.0 to the service host through the session's
// client, GET or (with a body) POST. Every request carries the header
// "Content-type: text/html; charset=utf-8", also a POST: its body goes out as
// it is, with that content type and no multipart framing, which is what the
// service reads. Host and port come from the settings.
//
// Every request is bounded in time: no single wait on the socket lasts longer
// than the silence time-out (Settings timings.silenceSeconds), the request as a
// whole ends at its deadline (timings.requestDeadlineSeconds, counted from when
// it gets its turn), and it gives up within a fraction of a second once
// `cancel` is set. Each of these, like every other failure, is logged at
// status level and ends as kRequestFailed; the last line of a failure names
// its cause with the host and port (FailureLogLine), and `failure`, when
// given, receives the same.
//
// Runs on a worker thread; needs no toolkit socket set-up. One request at a
// time (HttpSession).
#pragma once

#include "common/http/failure_cause.h"
#include "common/http/reply_limit.h"
#include "common/worker/cancel_flag.h"

#include <string>
#include <wx/buffer.h>

namespace sr::http {

enum class PlainOutcome {
    kBody,            // a reply with a status of 100-399 was read whole into `reply`
    kHostNotResolved, // the service host has no address; the cookie jar is unchanged
    kRequestFailed,   // no connection, a status of 400 or above, a broken or over-long
                      // reply, silence, the deadline, or a cancellation
};

class PlainClient;

// Sets the headers that every plain request of the programs carries.
void SetStandardHeaders(PlainClient& client);

// `path` is the path with its query, already percent-encoded (plain ASCII).
// After every request that got as far as the look-up, the cookie jar holds
// exactly the cookies of the client's last accepted reply. `reply` is empty
// unless the outcome is kBody.
// `failure` (optional) is the cause of a failure, kNone for kBody.
PlainOutcome PlainGet(const std::string& path, wxMemoryBuffer& reply,
                      const sr::CancelFlag& cancel = sr::CancelFlag::Never(),
                      std::size_t limit = kMaxReplyBytes, NetFailure* failure = nullptr);
PlainOutcome PlainPost(const std::string& path, const wxMemoryBuffer& body, wxMemoryBuffer& reply,
                       const sr::CancelFlag& cancel = sr::CancelFlag::Never(),
                       std::size_t limit = kMaxReplyBytes, NetFailure* failure = nullptr);

} // namespace sr::http
