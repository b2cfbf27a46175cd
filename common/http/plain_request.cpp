#include "common/http/plain_request.h"

#include "common/http/http_session.h"
#include "common/settings.h"

#include <memory>
#include <vector>
#include <wx/log.h>

namespace sr::http {
namespace {

// The toolkit would name its own version; the service has always seen this one.
const char kUserAgent[] = "wxWidgets 3.1.0";
constexpr std::size_t kChunkBytes = 64 * 1024;

// Reads the reply stream to its end, in chunks, stopping at the bound.
bool ReadWhole(PlainClient& client, wxInputStream& stream, wxMemoryBuffer& reply,
               std::size_t limit) {
    BoundedBody body(reply, limit);
    unsigned long long announced = 0;
    const bool known = client.GetHeader("Content-Length").ToULongLong(&announced);
    if (known && announced > limit) {
        wxLogStatus("reply of %llu bytes is over the bound of %zu", announced, limit);
        return false;
    }
    std::vector<char> chunk(kChunkBytes);
    for (;;) {
        stream.Read(chunk.data(), chunk.size());
        const std::size_t got = stream.LastRead();
        if (!body.Append(chunk.data(), got)) {
            wxLogStatus("reply is over the bound of %zu bytes", limit);
            return false;
        }
        if (got == 0 || !stream.IsOk()) {
            break;
        }
    }
    if (stream.GetLastError() != wxSTREAM_EOF) { // a time-out or a broken connection
        wxLogStatus("reply broken off after %zu bytes", reply.GetDataLen());
        return false;
    }
    if (known && reply.GetDataLen() != announced) {
        wxLogStatus("reply of %zu bytes, %llu announced", reply.GetDataLen(), announced);
        return false;
    }
    return true;
}

PlainOutcome Request(const std::string& path, const wxMemoryBuffer* body, wxMemoryBuffer& reply,
                     std::size_t limit) {
    reply.Clear();
    const auto onlyRequest = HttpSession::LockForRequest();
    const Settings& settings = Settings::Get();
    HttpSession& session = HttpSession::Instance();
    PlainClient& client = session.Client();

    client.ForgetLastRequest();
    client.SetHeader("Content-type", "text/html; charset=utf-8");
    client.SetHeader("User-Agent", kUserAgent);
    client.SetTimeout(settings.timings.silenceSeconds);
    session.ApplyCookies(client);
    if (!client.Connect(wxString::FromUTF8(settings.serviceHost),
                        static_cast<unsigned short>(settings.httpPort))) {
        return PlainOutcome::kHostNotResolved;
    }
    if (body) {
        // The "Content-type" set above wins over this one: the body is sent raw.
        client.SetPostBuffer("multipart/form-data", *body);
    }
    std::unique_ptr<wxInputStream> stream(client.GetInputStream(wxString::FromUTF8(path)));
    const bool ok = stream && ReadWhole(client, *stream, reply, limit);
    session.StoreCookies(client, true);
    stream.reset();
    client.Close();
    if (!ok) {
        reply.Clear();
        return PlainOutcome::kRequestFailed;
    }
    return PlainOutcome::kBody;
}

} // namespace

PlainOutcome PlainGet(const std::string& path, wxMemoryBuffer& reply, std::size_t limit) {
    return Request(path, nullptr, reply, limit);
}

PlainOutcome PlainPost(const std::string& path, const wxMemoryBuffer& body, wxMemoryBuffer& reply,
                       std::size_t limit) {
    return Request(path, &body, reply, limit);
}

} // namespace sr::http
