/*
 * Holds one lazily created session behind a mutex, plus a timed mutex that lets one request run at
 * a time. ApplyCookies turns the jar into one cookie text before a request. StoreCookies
 * afterwards reads back the pairs the plain client parsed, or the secure request's Netscape-format
 * lines.
 */
#include "common/http/http_session.h"

#include "common/http/secure_request.h"

#include <memory>
#include <mutex>

namespace sr::http {
namespace {

std::mutex g_instanceLock;
std::unique_ptr<HttpSession> g_instance;
std::timed_mutex g_requestLock;

// Netscape cookie format: domain, subdomains, path, secure, expiry, name, value.
constexpr std::size_t kNameField = 5;
constexpr std::size_t kValueField = 6;

// Splits at every tab and keeps empty fields, so "a\t\tb" gives three fields and a line with no
// tab gives one; the last field reaches the line's end because substr clamps npos - start.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

} // namespace

HttpSession& HttpSession::Instance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance) {
        g_instance.reset(new HttpSession);
    }
    return *g_instance;
}

std::unique_lock<std::timed_mutex> HttpSession::LockForRequest(const CancelFlag& cancel) {
    std::unique_lock<std::timed_mutex> turn(g_requestLock, std::defer_lock);
    // Trying in slices of kCancelSliceMs lets a set cancel be noticed within one slice. With
    // cancel already set on entry, the lock is never tried and the returned lock owns nothing.
    while (!cancel.IsSet()) {
        if (turn.try_lock_for(std::chrono::milliseconds(kCancelSliceMs))) {
            break;
        }
    }
    return turn;
}

bool HttpSession::WaitUntilIdle(std::chrono::milliseconds limit) {
    // Getting the lock proves no request holds it; it is released again as soon as `idle` goes out
    // of scope.
    std::unique_lock<std::timed_mutex> idle(g_requestLock, limit);
    return idle.owns_lock();
}

void HttpSession::DestroyInstance() {
    std::lock_guard<std::mutex> guard(g_instanceLock);
    g_instance.reset();
}

wxString HttpSession::CookieText() const {
    wxString text;
    for (const auto& [name, value] : m_jar) {
        text += wxString::Format("%s=%s;", name, value);
    }
    return text;
}

void HttpSession::ApplyCookies(PlainClient& client) const {
    if (!m_jar.empty()) {
        client.SetHeader("COOKIE", CookieText().utf8_string());
    }
}

void HttpSession::ApplyCookies(SecureRequest& request) const {
    if (!m_jar.empty()) {
        request.SetCookieString(std::string(CookieText().utf8_str()));
    }
}

void HttpSession::StoreCookies(const PlainClient& client, bool clear) {
    if (clear) {
        m_jar.clear();
    }
    for (const auto& [name, value] : client.ReceivedCookies()) {
        m_jar[name] = value;
    }
}

void HttpSession::StoreCookies(const SecureRequest& request, bool clear) {
    if (clear) {
        m_jar.clear();
    }
    for (const std::string& line : request.CookieLines()) {
        const std::vector<std::string> fields = SplitTabs(line);
        // A line with fewer than seven fields has no value and is skipped; a later line with the
        // same name overwrites the earlier one.
        if (fields.size() > kValueField) {
            m_jar[wxString::FromUTF8(fields[kNameField])] = wxString::FromUTF8(fields[kValueField]);
        }
    }
}

} // namespace sr::http
