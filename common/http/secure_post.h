// The secure transport: an HTTPS POST of one multipart form field "data" to
// the service host (port from the settings when it isn't 443). The server's
// certificate must chain to the CA bundle the caller names. Used by the
// sign-in only; one request at a time with the plain transport (HttpSession).
// Bounded in time as SecureRequest says; setting `cancel` ends it within about
// a second, as a failure logged "request cancelled".
#pragma once

#include "common/http/failure_cause.h"
#include "common/http/reply_limit.h"
#include "common/worker/cancel_flag.h"

#include <string>
#include <wx/buffer.h>
#include <wx/string.h>

namespace sr::http {

// True when the transfer completed with a status of 200-299; `reply` then
// holds the body. Otherwise logs "HTTP[status] curl-text" at status level,
// then the failure's cause with the host and port (FailureLogLine), and
// leaves `reply` empty; `failure`, when given, receives the cause. Either way
// the cookie jar is replaced by the cookies of the request's handle. libcurl
// must have been initialised for the process.
bool SecurePost(const wxString& caBundlePath, const std::string& path, const wxMemoryBuffer& data,
                wxMemoryBuffer& reply, const sr::CancelFlag& cancel = sr::CancelFlag::Never(),
                std::size_t limit = kMaxReplyBytes, NetFailure* failure = nullptr);

} // namespace sr::http
