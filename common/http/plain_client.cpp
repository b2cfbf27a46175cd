/*
 * Sends one HTTP/1.0 request per fresh PlainConnection and reads the reply in two steps. Begin
 * connects, sends the head and body, and feeds chunks to ReplyHead until it accepts or refuses.
 * Exchange then checks Content-Length against the bound, and ReadBody fills `reply`. Headers stay
 * in m_headers across requests until ForgetLastRequest. Every failure goes through Fail, which
 * prefers the connection's own cause.
 */
#include "common/http/plain_client.h"

#include "common/http/reply_limit.h"

#include <algorithm>
#include <strings.h>
#include <vector>
#include <wx/log.h>

namespace sr::http {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

// "Content-Length" as a plain decimal number; false for anything else.
bool ParseLength(const std::string& text, unsigned long long& length) {
    // At most 19 digits keeps stoull in range, since nineteen nines is below the 64-bit unsigned
    // maximum. Empty text or any non-digit, such as "+5" or " 5", is refused.
    if (text.empty() || text.size() > 19 ||
        !std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    length = std::stoull(text);
    return true;
}

// Reads the body after its first bytes (`start`, what came with the head):
// `announced` bytes when the length is known, else up to the connection's end.
bool ReadBody(PlainConnection& connection, const std::string& start, bool known,
              unsigned long long announced, wxMemoryBuffer& reply, std::size_t limit) {
    BoundedBody body(reply, limit);
    const auto bounded = [&](const char* data, std::size_t size) {
        if (body.Append(data, size)) {
            return true;
        }
        wxLogStatus("reply is over the bound of %zu bytes", limit);
        return false;
    };
    // Bytes past the announced length are not part of the reply.
    const std::size_t first =
        known ? static_cast<std::size_t>(std::min<unsigned long long>(start.size(), announced))
              : start.size();
    if (!bounded(start.data(), first)) {
        return false;
    }
    std::vector<char> chunk(kChunkBytes);
    for (;;) {
        // A known length asks for exactly what is left: with 100 announced and 40 held, it asks
        // for 60. Without one it always asks for a full chunk and ends only when the connection
        // closes.
        const unsigned long long remaining = known ? announced - reply.GetDataLen() : kChunkBytes;
        if (remaining == 0) {
            return true;
        }
        const long got =
            connection.Receive(chunk.data(), std::min<unsigned long long>(remaining, kChunkBytes));
        if (got < 0) {
            return false; // the connection said why
        }
        // Zero bytes means the peer closed: the normal end for an unannounced length, but a cut
        // reply when fewer bytes than announced have come.
        if (got == 0) {
            if (!known) {
                return true;
            }
            wxLogStatus("reply of %zu bytes, %llu announced", reply.GetDataLen(), announced);
            return false;
        }
        if (!bounded(chunk.data(), static_cast<std::size_t>(got))) {
            return false;
        }
    }
}

} // namespace

void PlainClient::ForgetLastRequest() {
    m_headers.clear();
}

void PlainClient::SetHeader(const std::string& name, const std::string& value) {
    for (auto& [present, presentValue] : m_headers) {
        // A linear scan is needed because the map's own key order is case-sensitive, so a lookup
        // for "cookie" would miss an existing "COOKIE".
        if (::strcasecmp(present.c_str(), name.c_str()) == 0) {
            presentValue = value;
            return;
        }
    }
    m_headers[name] = value;
}

bool PlainClient::Resolve(const std::string& host, int port) {
    m_failure = NetFailure{FailureCause::kNone, 0, host, port};
    m_addresses = ResolveHost(host, port);
    if (m_addresses.Empty()) {
        m_failure.cause = FailureCause::kNameNotResolved;
        return false;
    }
    // Port 8080 for host "h" gives "h:8080"; port 80 gives just "h".
    SetHeader("Host", port == 80 ? host : host + ":" + std::to_string(port));
    return true;
}

std::string PlainClient::RequestHead(const std::string& method, const std::string& path) const {
    std::string head = method + " " + path + " HTTP/1.0\r\n";
    for (const auto& [name, value] : m_headers) {
        head += name + ": " + value + "\r\n";
    }
    return head + "\r\n";
}

bool PlainClient::Fail(const PlainConnection& connection, FailureCause otherwise) {
    m_failure.cause = connection.Cause() != FailureCause::kNone ? connection.Cause() : otherwise;
    return false;
}

bool PlainClient::ReadHead(PlainConnection& connection, ReplyHead& head, std::string& bodyStart) {
    std::vector<char> chunk(kChunkBytes);
    while (head.GetState() == ReplyHead::State::kIncomplete) {
        const long got = connection.Receive(chunk.data(), chunk.size());
        // A zero means an orderly close before the head ended and is logged here; on a negative
        // result the connection's cause wins over kBrokenReply in Fail.
        if (got <= 0) {
            if (got == 0) {
                wxLogStatus("reply broken off in its head");
            }
            return Fail(connection, FailureCause::kBrokenReply);
        }
        const std::size_t size = static_cast<std::size_t>(got);
        const std::size_t taken = head.Feed(chunk.data(), size);
        // Feed returns how many bytes belonged to the head, and the rest of the chunk starts the
        // body. Each pass overwrites bodyStart, which leaves what the final pass saw, the one
        // where the head ends.
        bodyStart.assign(chunk.data() + taken, size - taken);
    }
    if (head.GetState() == ReplyHead::State::kRefused) {
        wxLogStatus("reply refused: %s", head.Problem());
        // A refusal with status 400 or more becomes kHttpStatus with that status; any other
        // refusal, a malformed or over-long head, is kBrokenReply.
        if (head.Status() >= 400) {
            m_failure.httpStatus = head.Status();
            m_failure.cause = FailureCause::kHttpStatus;
            return false;
        }
        m_failure.cause = FailureCause::kBrokenReply;
        return false;
    }
    m_cookies = head.Cookies();
    return true;
}

bool PlainClient::Begin(PlainConnection& connection, const std::string& path,
                        const wxMemoryBuffer* body, ReplyHead& head, std::string& bodyStart) {
    if (body) {
        // This Content-Length stays in m_headers after the request, so a later GET sends it too
        // unless ForgetLastRequest runs first.
        SetHeader("Content-Length", std::to_string(body->GetDataLen()));
    }
    const std::string request = RequestHead(body ? "POST" : "GET", path);
    m_failure.cause = FailureCause::kNone;
    m_failure.httpStatus = 0;
    // Short-circuiting keeps the order: nothing is sent without a connection, and the body goes
    // out only after the whole head.
    if (!connection.Connect(m_addresses) || !connection.SendAll(request.data(), request.size()) ||
        (body && !connection.SendAll(body->GetData(), body->GetDataLen()))) {
        return Fail(connection, FailureCause::kOther);
    }
    return ReadHead(connection, head, bodyStart);
}

bool PlainClient::AnnouncedLength(const ReplyHead& head, bool& known, unsigned long long& length) {
    const std::string lengthText = head.Header("Content-Length");
    length = 0;
    known = !lengthText.empty();
    if (known && !ParseLength(lengthText, length)) {
        wxLogStatus("reply announces an unreadable length \"%s\"", lengthText.substr(0, 40));
        return false;
    }
    return true;
}

bool PlainClient::Exchange(const std::string& path, const wxMemoryBuffer* body,
                           wxMemoryBuffer& reply, std::size_t limit, const WaitRules& rules) {
    // Emptying first makes GetDataLen count only this reply's bytes, which ReadBody's
    // remaining-length arithmetic relies on.
    reply.Clear();
    PlainConnection connection(rules);
    ReplyHead head;
    std::string bodyStart;
    bool known = false;
    unsigned long long announced = 0;
    if (!Begin(connection, path, body, head, bodyStart)) {
        return false;
    }
    if (!AnnouncedLength(head, known, announced)) {
        return Fail(connection, FailureCause::kBrokenReply);
    }
    // The size is judged before any body byte is read, so 5 MiB announced against a 1 MiB limit
    // fails at once.
    if (known && announced > limit) {
        wxLogStatus("reply of %llu bytes is over the bound of %zu", announced, limit);
        return Fail(connection, FailureCause::kBrokenReply);
    }
    // A ReadBody failure becomes kBrokenReply unless the connection recorded its own cause, such
    // as a time-out, reset or cancel.
    return ReadBody(connection, bodyStart, known, announced, reply, limit) ||
           Fail(connection, FailureCause::kBrokenReply);
}

} // namespace sr::http
