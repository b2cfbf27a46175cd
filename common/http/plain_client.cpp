#include "common/http/plain_client.h"

#include <algorithm>
#include <sys/socket.h>
#include <wx/sckstrm.h>

namespace sr::http {
namespace {

// The reply body on the client's socket. Closes the connection when deleted.
class ReplyStream : public wxSocketInputStream {
public:
    ReplyStream(wxSocketBase& socket, bool lengthKnown, unsigned long long length)
        : wxSocketInputStream(socket), m_lengthKnown(lengthKnown), m_remaining(length) {}
    ~ReplyStream() override { m_i_socket->Close(); }

    // After a failed read, don't wait again for the rest of a buffer.
    bool CanRead() const override { return m_lasterror == wxSTREAM_NO_ERROR; }

protected:
    size_t OnSysRead(void* buffer, size_t size) override {
        if (m_lengthKnown) {
            if (m_remaining == 0) {
                m_lasterror = wxSTREAM_EOF;
                return 0;
            }
            size = static_cast<size_t>(std::min<unsigned long long>(size, m_remaining));
        }
        const size_t got = m_i_socket->Read(buffer, size).LastCount();
        if (!m_i_socket->Error()) {
            m_lasterror = wxSTREAM_NO_ERROR;
        } else if (m_i_socket->LastError() == wxSOCKET_TIMEDOUT) {
            m_lasterror = wxSTREAM_READ_ERROR; // the server fell silent
        } else {
            // The connection ended. (The toolkit's own "closed" flag outlives
            // a connection when the client is reused, so it can't tell.)
            m_lasterror = wxSTREAM_EOF;
        }
        m_remaining -= m_lengthKnown ? got : 0;
        return got;
    }

private:
    bool m_lengthKnown;
    unsigned long long m_remaining;
};

} // namespace

CookieJar PlainClient::ReceivedCookies() const {
    CookieJar cookies;
    for (const auto& [name, value] : m_cookies) {
        cookies[name] = value;
    }
    return cookies;
}

void PlainClient::ForgetLastRequest() {
    ClearHeaders();
    m_read = false;
    m_postBuffer.Clear(); // a POST that never got sent would turn the next GET into one
    m_contentType.clear();
    // A closed socket still hands out its pushed-back bytes, and only those:
    // read them away. (Before the first connection there is no socket yet.)
    Close();
    if (IsOk()) {
        char sink[4096];
        do {
            Read(sink, sizeof sink);
        } while (LastCount() == sizeof sink);
    }
}

wxInputStream* PlainClient::GetInputStream(const wxString& path) {
    m_lastError = wxPROTO_CONNERR;
    if (!m_addr) {
        return nullptr;
    }
    // A blocking socket never registers with an event loop: the toolkit's
    // events would be handled on the main thread while a worker uses it.
    // WAITALL: a write goes on until every byte is out.
    SetFlags(wxSOCKET_BLOCK | wxSOCKET_WAITALL);
    if (!wxProtocol::Connect(*m_addr)) {
        return nullptr;
    }
    // On Unix the toolkit leaves a blocking socket's descriptor blocking, so a
    // silent server would hold recv() for ever. A descriptor whose own waits
    // end at once hands every wait to the toolkit, which waits in select()
    // for at most the time-out.
    const timeval brief{0, 1000};
    const int fd = static_cast<int>(GetSocket());
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &brief, sizeof brief);

    const wxString method = !m_method.empty()        ? m_method
                            : m_postBuffer.IsEmpty() ? wxString("GET")
                                                     : wxString("POST");
    if (!BuildRequest(path, method)) {
        return nullptr;
    }
    unsigned long long length = 0;
    const bool lengthKnown = GetHeader("Content-Length").ToULongLong(&length);
    m_lastError = wxPROTO_NOERR;
    return new ReplyStream(*this, lengthKnown, length);
}

} // namespace sr::http
