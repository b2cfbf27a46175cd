// Why a request to the web service failed, named where it failed (the plain
// socket path, libcurl) and carried up to the window that tells the player.
// Every network failure gets one status log line in English that names its
// cause and the peer ("request to host:port failed: connection refused"), and
// the message box that the player sees keeps its own text and adds one short
// Japanese line with the same cause as its secondary text.
//
// A job hands the failure to its owner in its result (networkCause).
#pragma once

#include <cstdint>
#include <string>
#include <wx/string.h>

namespace sr::http {

enum class FailureCause : int {
    kNone = 0,
    kNameNotResolved = 1, // the host name has no address
    kRefused = 2,         // nothing listens at the port
    kUnreachable = 3,     // no route to the network or the host
    kTlsCertificate = 4,  // the server's certificate doesn't chain to our CA bundle
    kTlsHandshake = 5,    // the TLS handshake broke down (not a TLS server, say)
    kTimedOut = 6,        // silence, the request's deadline or the connect time-out
    kReset = 7,           // the peer reset the connection
    kHttpStatus = 8,      // the server answered with a status that isn't accepted
    kBrokenReply = 9,     // the reply was cut short, malformed or over its bound
    kCancelled = 10,      // the owner gave the request up
    kOther = 11,          // any other failure of the connection
};

// One failed request: its cause, the HTTP status of kHttpStatus, and the peer.
struct NetFailure {
    FailureCause cause = FailureCause::kNone;
    int httpStatus = 0;
    std::string host;
    int port = 0;

    bool Failed() const { return cause != FailureCause::kNone; }
    // "host:port" ("[::1]:port" for an IPv6 address); empty without a host.
    std::string Where() const;
};

// The cause of a socket call's errno: refused, unreachable, timed out and
// reset by name, every other value `otherwise`.
FailureCause CauseOfErrno(int error, FailureCause otherwise = FailureCause::kOther);

// The cause in the log's words: "connection refused", "HTTP status 500".
std::string CauseText(const NetFailure& failure);
// The status log line: "request to 127.0.0.1:8080 failed: connection refused".
std::string FailureLogLine(const NetFailure& failure);
// The secondary text of the player's message box, one short line:
// "原因: サーバーが接続を拒否しました（127.0.0.1:8080）". Empty when there is
// nothing to tell: no failure, or a cancel (the player asked for it).
wxString CauseLine(const NetFailure& failure);

// The same kind of line for a write that found the disk full, naming the
// folder it wrote into: "原因: ディスクの空き容量が不足しています（/home/a/.cache）".
wxString DiskFullCauseLine(const wxString& folder);

} // namespace sr::http
