// The head of a plain reply (status line, header lines, blank line), read from
// the bytes as they arrive. A hostile or broken server can't make it grow
// without end: the head is bounded in bytes and in lines, and a status of 400
// or above ends the reading at the status line, as the service's clients have
// always done.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <wx/string.h>

namespace sr::http {

// Cookie name to value, in ascending order of the names.
using CookieJar = std::map<wxString, wxString>;

// The service's heads are a few hundred bytes and a dozen lines; these bounds
// leave ample room for proxies and servers that add their own headers while
// keeping a flood of headers (or one endless line) to a small, fixed cost.
constexpr std::size_t kMaxReplyHeadBytes = 64 * 1024;
constexpr std::size_t kMaxReplyHeaderLines = 100;

class ReplyHead {
public:
    enum class State {
        kIncomplete, // more bytes are needed
        kComplete,   // the blank line after the headers has been read
        kRefused,    // a broken status line, a status of 400 or above, or a head over a bound
    };

    // Takes bytes of the reply from its start; returns how many of them belong
    // to the head (the rest, once complete, is the start of the body). Takes
    // nothing more once the state is no longer kIncomplete.
    std::size_t Feed(const char* data, std::size_t size);

    State GetState() const { return m_state; }
    // Why the head was refused, for the log line.
    const std::string& Problem() const { return m_problem; }

    // The status code of a well-formed status line (a partial reply to a
    // "Range" request is 206); 0 before one was read.
    int Status() const { return m_status; }

    // The value of a header, its name compared without case; the last one
    // wins. Empty when absent.
    std::string Header(const std::string& name) const;

    // The "Set-Cookie" pairs of the head: the name before the first "=", the
    // value from there to the first ";", both without surrounding blanks of
    // the header value. A later cookie of the same name wins.
    const CookieJar& Cookies() const { return m_cookies; }

private:
    // Handles one line without its "\r\n".
    void TakeLine(const std::string& line);
    void TakeStatusLine(const std::string& line);
    void Refuse(std::string problem);

    State m_state = State::kIncomplete;
    int m_status = 0;
    std::string m_problem;
    std::string m_line; // the line being read, up to its "\r\n"
    std::size_t m_bytes = 0;
    std::size_t m_lines = 0;
    std::map<std::string, std::string> m_headers; // keyed by the lower-case name
    CookieJar m_cookies;
};

} // namespace sr::http
