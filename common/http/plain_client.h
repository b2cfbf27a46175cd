// The plain HTTP client: the toolkit's wxHTTP, which writes the request line,
// the headers and the body and parses the reply's status line, headers and
// cookies, with what the session needs on top of it:
// - the cookies of the last accepted reply, which wxHTTP keeps to itself;
// - a clean slate for every request;
// - a socket that a worker thread can use with bounded waits.
#pragma once

#include <map>
#include <wx/protocol/http.h>

namespace sr::http {

// Cookie name to value, in ascending order of the names.
using CookieJar = std::map<wxString, wxString>;

class PlainClient : public wxHTTP {
public:
    // The "Set-Cookie" pairs of the last reply whose status was below 400
    // (name before the first "=", value up to the first ";"). The toolkit
    // replaces them only when it parses a reply's headers, so a refused reply
    // leaves the cookies of the reply before it.
    CookieJar ReceivedCookies() const;

    // Forgets what the previous request left in the client, which the toolkit
    // keeps when a request fails before its reply headers were parsed (no
    // connection, a status of 400 or above, a broken status line):
    // - its request headers (a stale "Content-Length" or "COOKIE", say);
    // - its body, when it never got sent;
    // - the reply bytes that it read ahead and pushed back into the socket,
    //   which would otherwise be taken for the next reply's status line.
    // Call before the first header of every request.
    void ForgetLastRequest();

    // Connects, sends the request for `path` and reads the reply's status line
    // and headers, as wxHTTP does, but with a socket fit for worker threads:
    // it is never tied to the main thread's event loop, and every wait on it
    // (each write and read after the connection stands) ends after the
    // time-out given to SetTimeout. Null when that fails or the status is 400
    // or above. The stream yields the body: as many bytes as "Content-Length"
    // announces, else everything up to the connection's end; a wait that
    // times out is a read error, never the body's end.
    wxInputStream* GetInputStream(const wxString& path) override;
};

} // namespace sr::http
