// The plain HTTP/1.0 client that the session reuses for every plain request:
// it writes the request line, the headers and the body, and reads the reply's
// status line, headers, cookies and body over a PlainConnection (bare
// sockets with bounded, cancellable waits; no toolkit sockets, so nothing of
// it touches the GUI thread's event loop).
//
// The request goes out as the service has always received it:
//   "GET|POST <path> HTTP/1.0\r\n", then each header as "Name: value\r\n" in
//   ascending byte order of the names, then "\r\n" and, for a POST, the body.
#pragma once

#include "common/http/plain_connection.h"
#include "common/http/reply_head.h"

#include <map>
#include <string>
#include <wx/buffer.h>

namespace sr::http {

class PlainClient {
public:
    // Starts a new request from a clean slate: no header of the previous one
    // (a stale "Content-Length" or "COOKIE", say) goes out again.
    void ForgetLastRequest();

    // Sets a request header; a header of the same name (compared without
    // case) is replaced, keeping the spelling of its first setting.
    void SetHeader(const std::string& name, const std::string& value);

    // Looks up `host` for `port` and sets "Host" to the host name, with
    // ":port" unless the port is 80. False when the host has no address.
    // Starts the failure record over, with this host and port.
    bool Resolve(const std::string& host, int port);

    // Sends the request for `path` (GET, or POST with "Content-Length" and
    // `body` when a body is given) to the resolved host and reads the reply
    // into `reply`, at most `limit` bytes: as many as "Content-Length"
    // announces, else everything up to the connection's end. True for a whole
    // reply with a status of 100-399. False, with a status log line saying
    // why, for no connection, a refused or over-long head, a body over the
    // bound or cut short, silence, the deadline or a cancellation.
    bool Exchange(const std::string& path, const wxMemoryBuffer* body, wxMemoryBuffer& reply,
                  std::size_t limit, const WaitRules& rules);

    // The first half of Exchange, for callers that stream the body themselves:
    // connects, sends the request (as Exchange does) and reads the reply's
    // head. True for a head with a status of 100-399 read whole; `bodyStart`
    // then holds the bytes of the body that came with the head, and
    // `connection` delivers the rest. False (logged) otherwise.
    bool Begin(PlainConnection& connection, const std::string& path, const wxMemoryBuffer* body,
               ReplyHead& head, std::string& bodyStart);

    // The head's "Content-Length": `known` false when absent; false (logged)
    // when present but not a plain decimal number.
    static bool AnnouncedLength(const ReplyHead& head, bool& known, unsigned long long& length);

    // The "Set-Cookie" pairs of the last reply whose head was accepted whole
    // (status below 400, within the bounds). A refused or broken reply leaves
    // the cookies of the reply before it.
    const CookieJar& ReceivedCookies() const { return m_cookies; }

    // Why the last Resolve, Begin or Exchange failed, and the host and port
    // it was for; the cause is kNone after a success.
    const NetFailure& Failure() const { return m_failure; }

private:
    std::string RequestHead(const std::string& method, const std::string& path) const;
    bool ReadHead(PlainConnection& connection, ReplyHead& head, std::string& bodyStart);
    // Records the cause of a failure: the connection's own when it has one,
    // otherwise `otherwise`. Returns false, for the failing call.
    bool Fail(const PlainConnection& connection, FailureCause otherwise);

    std::map<std::string, std::string> m_headers;
    AddressList m_addresses;
    CookieJar m_cookies;
    NetFailure m_failure;
};

} // namespace sr::http
