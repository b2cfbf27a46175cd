// How a failure's cause is named: the errno and libcurl results that map to
// each cause, the log's words and the player's line, and the way a cause
// travels in a job's notice.
#include "common/http/failure_cause.h"
#include "common/http/secure_request.h"

#include <cerrno>
#include <curl/curl.h>
#include <gtest/gtest.h>

using sr::http::CauseOfErrno;
using sr::http::CauseOfTransfer;
using sr::http::FailureCause;
using sr::http::NetFailure;

namespace {

// Each row is checked in turn and named in the failure message, so one wrong mapping is reported
// without hiding the others.
TEST(FailureCause, SocketErrorsAndLibcurlResultsMapToTheirCause) {
    struct Row {
        const char* name;
        int curlCode; // -1: a socket call's errno alone
        // For libcurl rows this is the socket errno passed alongside the result; it is 0 where
        // none applies, and then a connect or receive failure falls to kOther.
        int osErrno;
        // Read only for libcurl rows: with CURLE_OK a 200 gives kNone, while both 302 and 500 give
        // kHttpStatus, so a redirect counts as a failure too.
        long status;
        FailureCause cause;
    };
    // ECONNRESET and EPIPE share kReset, ENETUNREACH and EHOSTUNREACH share kUnreachable, and an
    // unlisted errno such as EACCES gives kOther; a body over the bound gives kBrokenReply despite
    // status 200, so the libcurl result decides before the status.
    const Row rows[] = {
        {"errno refused", -1, ECONNREFUSED, 0, FailureCause::kRefused},
        {"errno network unreachable", -1, ENETUNREACH, 0, FailureCause::kUnreachable},
        {"errno host unreachable", -1, EHOSTUNREACH, 0, FailureCause::kUnreachable},
        {"errno timed out", -1, ETIMEDOUT, 0, FailureCause::kTimedOut},
        {"errno reset", -1, ECONNRESET, 0, FailureCause::kReset},
        {"errno broken pipe", -1, EPIPE, 0, FailureCause::kReset},
        {"errno anything else", -1, EACCES, 0, FailureCause::kOther},
        {"completed with 200", CURLE_OK, 0, 200, FailureCause::kNone},
        {"completed with 302", CURLE_OK, 0, 302, FailureCause::kHttpStatus},
        {"completed with 500", CURLE_OK, 0, 500, FailureCause::kHttpStatus},
        {"name not resolved", CURLE_COULDNT_RESOLVE_HOST, 0, 0, FailureCause::kNameNotResolved},
        {"connect refused", CURLE_COULDNT_CONNECT, ECONNREFUSED, 0, FailureCause::kRefused},
        {"connect unreachable", CURLE_COULDNT_CONNECT, ENETUNREACH, 0, FailureCause::kUnreachable},
        {"connect no route", CURLE_COULDNT_CONNECT, EHOSTUNREACH, 0, FailureCause::kUnreachable},
        {"connect other", CURLE_COULDNT_CONNECT, 0, 0, FailureCause::kOther},
        {"peer not verified", CURLE_PEER_FAILED_VERIFICATION, 0, 0, FailureCause::kTlsCertificate},
        {"CA bundle unreadable", CURLE_SSL_CACERT_BADFILE, 0, 0, FailureCause::kTlsCertificate},
        {"TLS connect error", CURLE_SSL_CONNECT_ERROR, 0, 0, FailureCause::kTlsHandshake},
        {"operation timed out", CURLE_OPERATION_TIMEDOUT, 0, 0, FailureCause::kTimedOut},
        {"receive reset", CURLE_RECV_ERROR, ECONNRESET, 0, FailureCause::kReset},
        {"send reset", CURLE_SEND_ERROR, ECONNRESET, 0, FailureCause::kReset},
        {"receive other", CURLE_RECV_ERROR, 0, 0, FailureCause::kOther},
        {"nothing received", CURLE_GOT_NOTHING, 0, 0, FailureCause::kBrokenReply},
        {"body over the bound", CURLE_WRITE_ERROR, 0, 200, FailureCause::kBrokenReply},
        {"cancelled", CURLE_ABORTED_BY_CALLBACK, 0, 0, FailureCause::kCancelled},
    };
    for (const Row& row : rows) {
        // A negative curlCode selects CauseOfErrno, which sees only the errno; every other row
        // goes through CauseOfTransfer with all three values.
        const FailureCause cause = row.curlCode < 0
                                       ? CauseOfErrno(row.osErrno)
                                       : CauseOfTransfer(row.curlCode, row.osErrno, row.status);
        EXPECT_EQ(cause, row.cause) << row.name;
    }
}

// Both lines are built from the same NetFailure, so each cause is checked against its exact
// English log text and its Japanese player text, both ending with host:port.
TEST(FailureCause, LogLineAndPlayersLineNameTheCauseAndThePeer) {
    struct Row {
        FailureCause cause;
        // Only kHttpStatus rows use it: 502 appears as "HTTP status 502" in the log and "HTTP 502"
        // for the player.
        int status;
        const char* logLine;
        // Held as UTF-8 bytes and turned into a wxString with FromUTF8 before the comparison; an
        // empty line means CauseLine returns an empty string.
        const char* playerLine;
    };
    const Row rows[] = {
        {FailureCause::kNameNotResolved, 0, "request to svc.example:80 failed: name not resolved",
         "原因: サーバーの名前を解決できませんでした（svc.example:80）"},
        {FailureCause::kRefused, 0, "request to svc.example:80 failed: connection refused",
         "原因: サーバーが接続を拒否しました（svc.example:80）"},
        {FailureCause::kUnreachable, 0, "request to svc.example:80 failed: network unreachable",
         "原因: サーバーまでの経路がありません（svc.example:80）"},
        {FailureCause::kTlsCertificate, 0,
         "request to svc.example:80 failed: TLS certificate not trusted",
         "原因: サーバーの証明書を確認できませんでした（svc.example:80）"},
        {FailureCause::kTlsHandshake, 0, "request to svc.example:80 failed: TLS handshake failed",
         "原因: 暗号化通信を開始できませんでした（svc.example:80）"},
        {FailureCause::kTimedOut, 0, "request to svc.example:80 failed: timed out",
         "原因: サーバーの応答が時間内にありませんでした（svc.example:80）"},
        {FailureCause::kReset, 0, "request to svc.example:80 failed: connection reset",
         "原因: 接続が途中で切断されました（svc.example:80）"},
        {FailureCause::kHttpStatus, 502, "request to svc.example:80 failed: HTTP status 502",
         "原因: サーバーがエラー（HTTP 502）を返しました（svc.example:80）"},
        {FailureCause::kBrokenReply, 0, "request to svc.example:80 failed: broken reply",
         "原因: サーバーの応答が不完全でした（svc.example:80）"},
        {FailureCause::kOther, 0, "request to svc.example:80 failed: connection failed",
         "原因: サーバーと通信できませんでした（svc.example:80）"},
        // The player asked for a cancel: nothing to explain.
        {FailureCause::kCancelled, 0, "request to svc.example:80 failed: cancelled", ""},
    };
    for (const Row& row : rows) {
        const NetFailure failure{row.cause, row.status, "svc.example", 80};
        EXPECT_EQ(FailureLogLine(failure), row.logLine);
        EXPECT_EQ(CauseLine(failure), wxString::FromUTF8(row.playerLine)) << row.logLine;
    }
}

// An IPv6 literal is bracketed so its colons can't be read as the port separator: "::1" with 443
// gives "[::1]:443", while an IPv4 host is joined as host:port.
TEST(FailureCause, WhereBracketsAnIpv6Host) {
    EXPECT_EQ(NetFailure({FailureCause::kRefused, 0, "::1", 443}).Where(), "[::1]:443");
    EXPECT_EQ(NetFailure({FailureCause::kRefused, 0, "127.0.0.1", 8080}).Where(), "127.0.0.1:8080");
}

} // namespace
