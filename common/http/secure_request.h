// One request of the secure transport: a libcurl easy handle set up for the
// service's sign-in. The server's certificate and host name are checked
// against the CA bundle that the caller names and nothing else; only https is
// spoken and redirects are not followed. The cookie engine is on, so that the
// cookies which the server sets can be read back after the transfer. Bounded
// in time: connecting (with the TLS handshake) by the silence time-out, each
// stall of the transfer by the same, the whole transfer by the request
// deadline (Settings timings).
#pragma once

#include "common/http/failure_cause.h"
#include "common/worker/cancel_flag.h"

#include <cstddef>
#include <string>
#include <vector>
#include <wx/buffer.h>
#include <wx/string.h>

// libcurl stays out of this header (only the transport's .cpp includes it), so
// that users of the HTTP layer need neither its headers nor its library.
struct curl_mime;

namespace sr::http {

class SecureRequest {
public:
    explicit SecureRequest(const wxString& caBundlePath);
    ~SecureRequest();
    SecureRequest(const SecureRequest&) = delete;
    SecureRequest& operator=(const SecureRequest&) = delete;

    // Sent as the request's "Cookie" header; an empty text sends none.
    void SetCookieString(const std::string& cookies);

    // POSTs a multipart form of one field, `fieldName`, holding `size` bytes
    // (no file name, no content type of its own), and collects the reply body,
    // at most `limit` bytes of it. True only for a completed transfer with a
    // status of 200-299; a longer body aborts the transfer and fails. Setting
    // `cancel` aborts it at libcurl's next progress report (Cancelled()).
    bool PostForm(const std::string& url, const std::string& fieldName, const void* data,
                  std::size_t size, wxMemoryBuffer& reply, std::size_t limit,
                  const CancelFlag& cancel);

    // The HTTP status of the reply (0 when none arrived) and libcurl's text for
    // the transfer's result, for the caller's log line.
    long Status() const { return m_status; }
    const char* ResultText() const;
    // True when the transfer was aborted through the cancel flag.
    bool Cancelled() const;
    // Why the last transfer failed (kNone after a success): libcurl's result
    // with the socket's errno, or the status.
    FailureCause Cause() const;

    // The handle's cookies, one Netscape-format line each (tab-separated).
    std::vector<std::string> CookieLines() const;

private:
    void* m_handle; // libcurl's easy handle (CURL*)
    ::curl_mime* m_form = nullptr;
    int m_result; // the CURLcode of the last transfer
    long m_status = 0;
    long m_osErrno = 0; // the errno libcurl saw, 0 when none
};

// The cause of a transfer that ended with libcurl's `curlCode`, the socket's
// errno `osErrno` (CURLINFO_OS_ERRNO) and the HTTP `status`; kNone for a
// completed transfer with a status of 200-299.
FailureCause CauseOfTransfer(int curlCode, long osErrno, long status);

} // namespace sr::http
