/*
 * One table maps each FailureCause to an English log phrase and a Japanese line for the player,
 * and both are formatted with the peer from NetFailure::Where. CauseOfErrno turns socket errno
 * values into causes, and FailureLogLine and CauseLine build what callers log and show.
 */
#include "common/http/failure_cause.h"

#include <cerrno>

namespace sr::http {
namespace {

// The log's wording and the player's line of each cause; %s is the peer,
// %d (kHttpStatus only) the status.
struct CauseWords {
    FailureCause cause;
    const char* log;
    const char* line;
};

// Entries follow the enum's order, so indexing by kOther's value (11) below lands on kOther's own
// entry. The empty lines of kNone and kCancelled make CauseLine return empty for them.
constexpr CauseWords kWords[] = {
    {FailureCause::kNone, "no failure", ""},
    {FailureCause::kNameNotResolved, "name not resolved",
     "原因: サーバーの名前を解決できませんでした（%s）"},
    {FailureCause::kRefused, "connection refused", "原因: サーバーが接続を拒否しました（%s）"},
    {FailureCause::kUnreachable, "network unreachable",
     "原因: サーバーまでの経路がありません（%s）"},
    {FailureCause::kTlsCertificate, "TLS certificate not trusted",
     "原因: サーバーの証明書を確認できませんでした（%s）"},
    {FailureCause::kTlsHandshake, "TLS handshake failed",
     "原因: 暗号化通信を開始できませんでした（%s）"},
    {FailureCause::kTimedOut, "timed out", "原因: サーバーの応答が時間内にありませんでした（%s）"},
    {FailureCause::kReset, "connection reset", "原因: 接続が途中で切断されました（%s）"},
    {FailureCause::kHttpStatus, "HTTP status %d",
     "原因: サーバーがエラー（HTTP %d）を返しました（%s）"},
    {FailureCause::kBrokenReply, "broken reply", "原因: サーバーの応答が不完全でした（%s）"},
    {FailureCause::kCancelled, "cancelled", ""},
    {FailureCause::kOther, "connection failed", "原因: サーバーと通信できませんでした（%s）"},
};

const CauseWords& WordsOf(FailureCause cause) {
    for (const CauseWords& words : kWords) {
        if (words.cause == cause) {
            return words;
        }
    }
    // Reached only for a value missing from the table, such as an int cast to the enum; it gets
    // kOther's words.
    return kWords[static_cast<int>(FailureCause::kOther)];
}

} // namespace

std::string NetFailure::Where() const {
    if (host.empty()) {
        return std::string();
    }
    // Any colon marks an IPv6 literal, which is bracketed so the port stays apart: "::1" with port
    // 8080 gives "[::1]:8080", while "localhost" with 80 gives "localhost:80".
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

FailureCause CauseOfErrno(int error, FailureCause otherwise) {
    switch (error) {
    case ECONNREFUSED:
        return FailureCause::kRefused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
        return FailureCause::kUnreachable;
    case ETIMEDOUT:
        return FailureCause::kTimedOut;
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED:
        return FailureCause::kReset;
    default:
        return otherwise;
    }
}

std::string CauseText(const NetFailure& failure) {
    const char* words = WordsOf(failure.cause).log;
    if (failure.cause == FailureCause::kHttpStatus) {
        // Only kHttpStatus's phrase holds %d; every other phrase has no directive and is returned
        // as is.
        return wxString::Format(words, failure.httpStatus).utf8_string();
    }
    return words;
}

std::string FailureLogLine(const NetFailure& failure) {
    // With no host recorded, the line reads "request to the service failed: ..." rather than
    // naming an empty peer.
    const std::string where = failure.Where().empty() ? "the service" : failure.Where();
    return "request to " + where + " failed: " + CauseText(failure);
}

wxString CauseLine(const NetFailure& failure) {
    const wxString line = wxString::FromUTF8(WordsOf(failure.cause).line);
    if (line.empty()) {
        return line;
    }
    const wxString where = wxString::FromUTF8(failure.Where());
    if (failure.cause == FailureCause::kHttpStatus) {
        // The status comes before the peer because that entry's line has %d before %s.
        return wxString::Format(line, failure.httpStatus, where);
    }
    return wxString::Format(line, where);
}

wxString DiskFullCauseLine(const wxString& folder) {
    return wxString::Format(wxString::FromUTF8("原因: ディスクの空き容量が不足しています（%s）"),
                            folder);
}

} // namespace sr::http
