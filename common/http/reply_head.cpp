/*
 * Parses a reply head incrementally from arbitrary chunks of bytes. Feed splits the input at each
 * '\n', adds the pieces to m_line while enforcing the byte bound, and passes every line that ends
 * in "\r\n" to TakeLine. TakeLine sends the first line to TakeStatusLine, ends the head at the
 * first empty line, and files every other line into the header map, copying the Set-Cookie pairs
 * into the cookie jar. Refuse fixes the state, and after that Feed takes no more bytes.
 */
#include "common/http/reply_head.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace sr::http {
namespace {

// Each char is passed to tolower as an unsigned char, because a negative char would be out of its
// range.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // For an all-blank text, first is not before last, and the result is empty.
    return first < last ? std::string(first, last) : std::string();
}

// Cookie texts are ASCII in practice; anything else is kept byte for byte.
wxString CookieText(const std::string& bytes) {
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8. In that case each byte is
    // read as one Latin-1 character instead.
    return text.empty() && !bytes.empty() ? wxString(bytes.data(), wxConvISO8859_1, bytes.size())
                                          : text;
}

} // namespace

void ReplyHead::Refuse(std::string problem) {
    m_state = State::kRefused;
    m_problem = std::move(problem);
}

std::size_t ReplyHead::Feed(const char* data, std::size_t size) {
    std::size_t taken = 0;
    while (m_state == State::kIncomplete && taken < size) {
        const char* start = data + taken;
        const void* newline = std::memchr(start, '\n', size - taken);
        const std::size_t piece =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1
                    : size - taken;
        // The test is written as a subtraction so it cannot overflow; m_bytes never passes the
        // bound. At 65530 bytes read, a 10-byte piece is refused because 10 > 6.
        if (piece > kMaxReplyHeadBytes - m_bytes) {
            Refuse("reply head over " + std::to_string(kMaxReplyHeadBytes) + " bytes");
            break;
        }
        m_line.append(start, piece);
        m_bytes += piece;
        taken += piece;
        // Only "\r\n" ends a line; a stray "\n" stays part of it.
        const std::size_t length = m_line.size();
        // A piece without a newline, such as "abc", stays in m_line until a later chunk completes
        // the line.
        if (length >= 2 && m_line[length - 2] == '\r' && m_line[length - 1] == '\n') {
            m_line.resize(length - 2);
            TakeLine(m_line);
            m_line.clear();
        }
    }
    return taken;
}

void ReplyHead::TakeLine(const std::string& line) {
    // m_lines counts the status line too, and the post-increment makes the first call see 0.
    if (m_lines++ == 0) {
        TakeStatusLine(line);
        return;
    }
    if (line.empty()) {
        m_state = State::kComplete;
        return;
    }
    // m_lines - 1 is the number of header lines including this one, so the 101st header line is
    // refused.
    if (m_lines - 1 > kMaxReplyHeaderLines) {
        Refuse("reply head over " + std::to_string(kMaxReplyHeaderLines) + " header lines");
        return;
    }
    const std::size_t colon = line.find(':');
    const std::string name = line.substr(0, colon);
    const std::string value =
        colon == std::string::npos ? std::string() : Trimmed(line.substr(colon + 1));
    if (Lower(name) == "set-cookie") {
        const std::size_t equals = value.find('=');
        const std::string cookieName = value.substr(0, equals);
        const std::string cookieValue =
            equals == std::string::npos
                ? std::string()
                : value.substr(equals + 1, value.find(';', equals) - equals - 1);
        m_cookies[CookieText(cookieName)] = CookieText(cookieValue);
    }
    // Keyed in lower case, so a later header of the same name overwrites an earlier one.
    m_headers[Lower(name)] = value;
}

void ReplyHead::TakeStatusLine(const std::string& line) {
    // "HTTP/1.x NNN reason"; 1xx to 3xx are taken as the reply.
    const std::size_t space = line.find(' ');
    // Without a space, find_first_not_of starts at npos and returns npos. The code is then empty,
    // and the line is refused as broken.
    const std::size_t codeStart = line.find_first_not_of(' ', space);
    const std::string code =
        codeStart == std::string::npos ? std::string() : line.substr(codeStart, 3);
    const bool wellFormed =
        line.compare(0, 5, "HTTP/") == 0 && code.size() == 3 &&
        std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); }) &&
        (codeStart + 3 == line.size() || line[codeStart + 3] == ' ');
    if (!wellFormed) {
        Refuse("broken status line");
        return;
    }
    // The status is stored before the range check, so Status() still reports 404 for a head that
    // was refused.
    m_status = std::stoi(code);
    if (code[0] < '1' || code[0] > '3') {
        Refuse("status " + code);
    }
}

std::string ReplyHead::Header(const std::string& name) const {
    const auto found = m_headers.find(Lower(name));
    return found == m_headers.end() ? std::string() : found->second;
}

} // namespace sr::http
