// The state that every request to the web service shares: one plain client,
// reused by each plain request, and the cookie jar that carries the service's
// session cookies from one request to the next and from the secure transport
// to the plain one.
//
// Only one request (plain or secure) may be in progress at any time: the
// plain client and the jar are shared. Owners wait for their worker behind a
// modal dialog, but a wait the user aborts leaves its worker running, so each
// request also holds the process-wide request lock from start to end.
#pragma once

#include "common/http/plain_client.h"
#include "common/worker/cancel_flag.h"

#include <chrono>
#include <mutex>

namespace sr::http {

class SecureRequest;

class HttpSession {
public:
    // The process-wide session, created on the first call.
    static HttpSession& Instance();
    // Releases the session if it was created; the next Instance() makes a new
    // one. Call at exit, on the main thread, once no worker runs.
    static void DestroyInstance();

    // Held by every request for its whole duration; a second request waits,
    // but gives up (the lock not owned) once `cancel` is set.
    static std::unique_lock<std::timed_mutex> LockForRequest(const CancelFlag& cancel);
    // At exit: waits (at most `limit`) until no request is in progress, so that
    // the libraries aren't cleaned up under a worker's feet. False on time-out.
    static bool WaitUntilIdle(std::chrono::milliseconds limit);

    PlainClient& Client() { return m_client; }

    // Hands the cookie text to the request: the header "COOKIE" of the plain
    // client, the cookie string of a secure request. Nothing with an empty jar.
    void ApplyCookies(PlainClient& client) const;
    void ApplyCookies(SecureRequest& request) const;

    // After a request: empties the jar when `clear` is true, then copies in the
    // cookies that the transport received (plain: those of its last accepted
    // reply; secure: the handle's cookie list).
    void StoreCookies(const PlainClient& client, bool clear);
    void StoreCookies(const SecureRequest& request, bool clear);

    // "name=value;" for each entry in the jar's order, nothing in between.
    wxString CookieText() const;

    const CookieJar& Cookies() const { return m_jar; }
    void SetCookies(const CookieJar& jar) { m_jar = jar; }

private:
    HttpSession() = default;

    PlainClient m_client;
    CookieJar m_jar;
};

} // namespace sr::http
