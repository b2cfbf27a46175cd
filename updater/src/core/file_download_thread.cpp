#include "updater/src/core/file_download_thread.h"

#include "common/app_error.h"
#include "common/http/plain_client.h"
#include "common/http/plain_request.h"
#include "common/settings.h"
#include "updater/src/core/download_target.h"
#include "updater/src/core/patch_file.h"

#include <algorithm>
#include <utility>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// The most one chunk carries: the shape of the progress the window expects.
constexpr long long kChunkBytes = 4095;
// What one read from the socket may take at once, so that a chunk costs a
// copy rather than a system call.
constexpr std::size_t kSocketBufferBytes = 256 * 1024;

// The body of the reply through a large buffer: the bytes that came with the
// head first, then reads of up to kSocketBufferBytes, never past the
// announced length (what follows it is not part of the patch).
class BodySource {
public:
    BodySource(sr::http::PlainConnection& connection, std::string start,
               unsigned long long announced)
        : m_connection(connection), m_buffer(std::move(start)),
          m_unread(announced - std::min<unsigned long long>(m_buffer.size(), announced)) {
        m_buffer.resize(std::min<unsigned long long>(m_buffer.size(), announced));
        m_end = m_buffer.size();
        m_buffer.resize(std::max(m_buffer.size(), kSocketBufferBytes));
    }

    // The next at most `size` bytes, as a view into the buffer that stays
    // valid until the next call: its length, 0 when the peer closed, -1 when
    // the connection broke, stalled or was cancelled (logged by the
    // connection). A view rather than a copy: at a few hundred MB/s every
    // pass over the bytes counts.
    long Next(std::size_t size, const char*& data) {
        if (m_next == m_end) {
            if (m_unread == 0) {
                return 0;
            }
            const long got = m_connection.Receive(
                m_buffer.data(), std::min<unsigned long long>(m_unread, m_buffer.size()));
            if (got <= 0) {
                return got;
            }
            m_unread -= static_cast<unsigned long long>(got);
            m_next = 0;
            m_end = static_cast<std::size_t>(got);
        }
        const std::size_t part = std::min(size, m_end - m_next);
        data = m_buffer.data() + m_next;
        m_next += part;
        return static_cast<long>(part);
    }

private:
    sr::http::PlainConnection& m_connection;
    std::string m_buffer;
    unsigned long long m_unread; // of the body, not yet taken from the socket
    std::size_t m_next = 0;
    std::size_t m_end = 0;
};

std::string Narrow(const wxString& text) {
    return std::string(text.fn_str());
}

} // namespace

FileDownloadNotice DecodeFileDownloadNotice(const wxThreadEvent& event) {
    return sr::DecodeNotice(
        event,
        {FileDownloadState::kReceiving, FileDownloadState::kSaved, FileDownloadState::kFailed},
        FileDownloadState::kFailed);
}

FileDownLoadThread::FileDownLoadThread(std::shared_ptr<sr::OwnerLink> owner,
                                       std::shared_ptr<DownloadProgress> progress,
                                       const wxString& url, const wxString& folder,
                                       const wxString& expectedDigest)
    : Worker(std::move(owner), 0), m_progress(std::move(progress)), m_url(url), m_folder(folder),
      m_expectedDigest(expectedDigest) {}

wxThread::ExitCode FileDownLoadThread::Entry() {
    const wxString saved = Download();
    if (saved.empty()) {
        NotifyFailed(m_digestedCount, sr::GetAppErrorCode());
    } else {
        NotifySaved(m_progress->received.load(), saved);
    }
    return 0;
}

wxString FileDownLoadThread::Download() {
    DownloadTarget target;
    if (!ParseDownloadUrl(m_url.utf8_string(), target)) {
        wxLogStatus("bad url.");
        sr::SetAppError(sr::kErrBadPatchUrl, m_url);
        return wxString();
    }

    // A patch may take minutes: no deadline for the whole, but every wait
    // still ends at the silence and at the owner's cancellation.
    const sr::Settings& settings = sr::Settings::Get();
    const sr::http::WaitRules rules{Cancellation(), std::chrono::steady_clock::time_point::max(),
                                    std::chrono::seconds(settings.timings.silenceSeconds)};
    sr::http::PlainClient client;
    sr::http::SetStandardHeaders(client);
    sr::http::PlainConnection connection(rules);
    sr::http::ReplyHead head;
    std::string bodyStart;
    bool known = false;
    unsigned long long announced = 0;
    if (!client.Resolve(target.host, target.port) ||
        !client.Begin(connection, target.path, nullptr, head, bodyStart) ||
        !sr::http::PlainClient::AnnouncedLength(head, known, announced) ||
        announced > settings.maxPatchBytes) {
        wxLogStatus("Download is Faild.");
        sr::SetAppError(sr::kErrPatchNotOpened, wxString());
        return wxString();
    }
    // Without an announced size no count can match it.
    if (!known) {
        wxLogStatus("reply announces no length");
        wxLogStatus("Download is Faild.");
        sr::SetAppError(sr::kErrPatchIncomplete, wxString());
        return wxString();
    }
    const long long total = static_cast<long long>(announced);
    m_progress->total.store(total);
    wxLogStatus("Start Download %lld bytes", total);

    PatchFile file;
    if (!file.Create(Narrow(m_folder))) {
        wxLogStatus("File Save is Faild.");
        sr::SetAppError(sr::kErrPatchNotSaved, wxString());
        return wxString();
    }
    BodySource body(connection, std::move(bodyStart), announced);
    long long received = 0;
    while (received < total && !Cancellation().IsSet()) {
        const char* chunk = nullptr;
        const long got =
            body.Next(static_cast<std::size_t>(std::min(kChunkBytes, total - received)), chunk);
        if (got <= 0) {
            break;
        }
        if (!file.Write(chunk, static_cast<std::size_t>(got))) {
            wxLogStatus("File Save is Faild.");
            sr::SetAppError(sr::kErrPatchNotSaved, wxString());
            return wxString();
        }
        received += got;
        Publish(received);
    }
    wxLogStatus("Downloaded %lld bytes", received);
    if (received != total) {
        wxLogStatus("Download is Faild.");
        sr::SetAppError(sr::kErrPatchIncomplete, wxString());
        return wxString();
    }
    wxLogStatus("Download is Succsess.");

    // The digest is of the bytes as they went into the finished temporary
    // file (in a folder nobody else can write), taken before the move, so that
    // a mismatching file never appears under the name the caller runs.
    wxString digest;
    if (!file.Finish() || !file.Digest(digest)) {
        wxLogStatus("File Save is Faild.");
        sr::SetAppError(sr::kErrPatchNotSaved, wxString());
        return wxString();
    }
    if (m_expectedDigest.empty() || digest != m_expectedDigest) {
        wxLogStatus("File Save is Unmatch MD5.");
        sr::SetAppError(sr::kErrPatchDigest,
                        wxString::Format("%s != %s", m_expectedDigest, digest));
        m_digestedCount = received;
        return wxString();
    }
    const wxString saved = m_folder + "/" + wxString::FromUTF8(target.fileName);
    if (!file.Commit(Narrow(saved)) || !wxFileName::FileExists(saved)) {
        wxLogStatus("File Save is Faild.");
        sr::SetAppError(sr::kErrPatchNotSaved, wxString());
        return wxString();
    }
    wxLogStatus("File Save is Succsess.");
    return saved;
}

void FileDownLoadThread::Publish(long long received) const {
    m_progress->received.store(received, std::memory_order_release);
    if (!m_progress->eventPending.exchange(true, std::memory_order_acq_rel)) {
        NotifyReceiving(received);
    }
}

void FileDownLoadThread::NotifyReceiving(long long received) const {
    Notify(sr::events::kDownloadProgress, {static_cast<int>(FileDownloadState::kReceiving),
                                           static_cast<long>(received), wxString(), 0});
}

void FileDownLoadThread::NotifySaved(long long received, const wxString& path) const {
    Notify(sr::events::kDownloadEnd,
           {static_cast<int>(FileDownloadState::kSaved), static_cast<long>(received), path, 0});
}

void FileDownLoadThread::NotifyFailed(long long received, int appError) const {
    Notify(sr::events::kDownloadEnd, {static_cast<int>(FileDownloadState::kFailed),
                                      static_cast<long>(received), wxString(), appError});
}
