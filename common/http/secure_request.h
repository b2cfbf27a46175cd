// One request of the secure transport: a libcurl easy handle set up for the
// service's sign-in. The server's certificate and host name are checked
// against the CA bundle that the caller names and nothing else; only https is
// spoken and redirects are not followed. The cookie engine is on, so that the
// cookies which the server sets can be read back after the transfer. Bounded
// in time: connecting (with the TLS handshake) by the silence time-out, each
// stall of the transfer by the same, the whole transfer by the request
// deadline (Settings timings).
#pragma once

#include "common/worker/cancel_flag.h"

#include <cstddef>
#include <curl/curl.h>
#include <string>
#include <vector>
#include <wx/buffer.h>
#include <wx/string.h>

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
    const char* ResultText() const { return curl_easy_strerror(m_result); }
    // True when the transfer was aborted through the cancel flag.
    bool Cancelled() const { return m_result == CURLE_ABORTED_BY_CALLBACK; }

    // The handle's cookies, one Netscape-format line each (tab-separated).
    std::vector<std::string> CookieLines() const;

private:
    // Runs the transfer to its end, or until `cancel` is set.
    CURLcode Perform(const CancelFlag& cancel);

    CURL* m_handle;
    curl_mime* m_form = nullptr;
    CURLcode m_result = CURLE_FAILED_INIT;
    long m_status = 0;
};

} // namespace sr::http
