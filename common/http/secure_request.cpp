#include "common/http/secure_request.h"

#include "common/http/curl_global.h"
#include "common/http/curl_library.h"
#include "common/http/reply_limit.h"
#include "common/settings.h"

namespace sr::http {
namespace {

std::size_t WriteReply(char* data, std::size_t size, std::size_t count, void* sink) {
    // Returning less than was offered makes libcurl abort with CURLE_WRITE_ERROR.
    BoundedBody& body = *static_cast<BoundedBody*>(sink);
    return body.Append(data, size * count) ? size * count : 0;
}

// libcurl's progress report, during connecting and the handshake too; a
// non-zero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK.
int CheckCancel(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const CancelFlag*>(flag)->IsSet() ? 1 : 0;
}

// The loaded library's functions; only reached once EnsureCurlGlobal has
// succeeded, which every request with a handle has.
const CurlLibrary& Curl() {
    return ProgramCurl().table;
}

CURL* NewHandle() {
    return EnsureCurlGlobal() ? Curl().easy_init() : nullptr;
}

} // namespace

SecureRequest::SecureRequest(const wxString& caBundlePath)
    : m_handle(NewHandle()), m_result(CURLE_FAILED_INIT) {
    if (!m_handle) {
        return;
    }
    const std::string caFile(caBundlePath.fn_str());
    Curl().easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L); // runs on worker threads
    Curl().easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "https");
    Curl().easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 0L);
    Curl().easy_setopt(m_handle, CURLOPT_COOKIEFILE, ""); // cookie engine on, nothing loaded
    Curl().easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(m_handle, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().easy_setopt(m_handle, CURLOPT_CAINFO, caFile.c_str());
    // The bundle alone decides: no system certificate folder beside it.
    Curl().easy_setopt(m_handle, CURLOPT_CAPATH, nullptr);
    // A server that stops sending ends the request instead of holding the
    // sign-in forever; the plain transport has the same silence bound.
    const Timings& timings = Settings::Get().timings;
    Curl().easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timings.silenceSeconds));
    // The connect time-out covers the TLS handshake: a server that accepts and
    // never answers it gives up after the same silence, not libcurl's 300 s.
    Curl().easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timings.silenceSeconds));
    Curl().easy_setopt(m_handle, CURLOPT_TIMEOUT,
                       static_cast<long>(timings.requestDeadlineSeconds));
}

SecureRequest::~SecureRequest() {
    if (m_handle) {
        Curl().easy_cleanup(m_handle);
        Curl().mime_free(m_form);
    }
}

void SecureRequest::SetCookieString(const std::string& cookies) {
    if (m_handle && !cookies.empty()) {
        Curl().easy_setopt(m_handle, CURLOPT_COOKIE, cookies.c_str());
    }
}

namespace {

CURLcode PerformUntilCancelled(CURL* handle, const CancelFlag& cancel) {
    // libcurl's progress report comes only with activity on the connection:
    // while a silent server holds the TLS handshake it doesn't come at all,
    // until the connect time-out. So the transfer runs in a loop of our own
    // that looks at the flag at least every kCancelSliceMs.
    constexpr int kCancelSliceMs = 100;
    CURLM* multi = Curl().multi_init();
    if (!multi) {
        return CURLE_OUT_OF_MEMORY;
    }
    Curl().multi_add_handle(multi, handle);
    CURLcode result = CURLE_OK;
    for (int running = 1; running;) {
        if (Curl().multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        if (!running) {
            int queued = 0;
            while (const CURLMsg* message = Curl().multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                }
            }
            break;
        }
        if (cancel.IsSet()) {
            result = CURLE_ABORTED_BY_CALLBACK; // as if the progress report had stopped it
            break;
        }
        Curl().multi_poll(multi, nullptr, 0, kCancelSliceMs, nullptr);
    }
    Curl().multi_remove_handle(multi, handle);
    Curl().multi_cleanup(multi);
    return result;
}

} // namespace

bool SecureRequest::PostForm(const std::string& url, const std::string& fieldName, const void* data,
                             std::size_t size, wxMemoryBuffer& reply, std::size_t limit,
                             const CancelFlag& cancel) {
    BoundedBody body(reply, limit);
    m_status = 0;
    if (!m_handle) {
        m_result = CURLE_FAILED_INIT;
        return false;
    }
    Curl().mime_free(m_form);
    m_form = Curl().mime_init(m_handle);
    curl_mimepart* field = Curl().mime_addpart(m_form);
    Curl().mime_name(field, fieldName.c_str());
    Curl().mime_data(field, static_cast<const char*>(data), size); // copies the bytes

    Curl().easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    Curl().easy_setopt(m_handle, CURLOPT_MIMEPOST, m_form);
    Curl().easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, WriteReply);
    Curl().easy_setopt(m_handle, CURLOPT_WRITEDATA, &body);
    Curl().easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, CheckCancel);
    Curl().easy_setopt(m_handle, CURLOPT_XFERINFODATA, &cancel);
    m_result = PerformUntilCancelled(m_handle, cancel);
    Curl().easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &m_status);
    m_osErrno = 0;
    Curl().easy_getinfo(m_handle, CURLINFO_OS_ERRNO, &m_osErrno);
    const bool ok = m_result == CURLE_OK && m_status >= 200 && m_status <= 299;
    if (!ok) {
        reply.Clear(); // a failed request hands on no body, not even a partial one
    }
    return ok;
}

const char* SecureRequest::ResultText() const {
    const CurlLoad& curl = ProgramCurl();
    if (!curl.ok) {
        return curl.error.c_str(); // why no request could be made
    }
    return curl.table.easy_strerror(static_cast<CURLcode>(m_result));
}

bool SecureRequest::Cancelled() const {
    return m_result == CURLE_ABORTED_BY_CALLBACK;
}

FailureCause SecureRequest::Cause() const {
    return CauseOfTransfer(m_result, m_osErrno, m_status);
}

FailureCause CauseOfTransfer(int curlCode, long osErrno, long status) {
    const int error = static_cast<int>(osErrno);
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
        return status >= 200 && status <= 299 ? FailureCause::kNone : FailureCause::kHttpStatus;
    case CURLE_COULDNT_RESOLVE_HOST:
        return FailureCause::kNameNotResolved;
    case CURLE_COULDNT_CONNECT:
        return CauseOfErrno(error);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return FailureCause::kTlsCertificate;
    case CURLE_SSL_CONNECT_ERROR:
        return FailureCause::kTlsHandshake;
    case CURLE_OPERATION_TIMEDOUT:
        return FailureCause::kTimedOut;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return CauseOfErrno(error);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_WRITE_ERROR: // the body went over its bound
        return FailureCause::kBrokenReply;
    case CURLE_ABORTED_BY_CALLBACK:
        return FailureCause::kCancelled;
    default:
        return FailureCause::kOther;
    }
}

std::vector<std::string> SecureRequest::CookieLines() const {
    std::vector<std::string> lines;
    curl_slist* list = nullptr;
    if (!m_handle || Curl().easy_getinfo(m_handle, CURLINFO_COOKIELIST, &list) != CURLE_OK) {
        return lines;
    }
    for (const curl_slist* item = list; item; item = item->next) {
        lines.emplace_back(item->data);
    }
    Curl().slist_free_all(list);
    return lines;
}

} // namespace sr::http
