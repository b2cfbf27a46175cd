#include "updater/src/core/file_download_thread.h"

#include "common/app_error.h"
#include "common/http/plain_client.h"
#include "common/http/plain_request.h"
#include "common/settings.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "updater/src/core/download_target.h"
#include "updater/src/core/patch_cache.h"
#include "updater/src/core/patch_file.h"
#include "updater/src/core/patch_statement.h"
#include "updater/src/core/range_reply.h"
#include "updater/src/core/rate_floor.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// The most one chunk carries: the shape of the progress the window expects.
constexpr long long kChunkBytes = 4095;
// The body of the reply: the bytes that came with the head first, then reads
// straight from the socket into the caller's memory, never past the announced
// length (what follows it is not part of the patch).
class BodySource {
public:
    BodySource(sr::http::PlainConnection& connection, std::string start,
               unsigned long long announced)
        : m_connection(connection), m_start(std::move(start)),
          m_unread(announced - std::min<unsigned long long>(m_start.size(), announced)) {
        m_start.resize(std::min<unsigned long long>(m_start.size(), announced));
    }

    // Fills at most `size` bytes at `data`: their count, 0 when the body is
    // complete or the peer closed before its end, -1 when the connection broke, stalled or was
    // cancelled (logged by the connection). One call is one system call at most, so the caller's
    // buffer size sets the cost per byte.
    long Read(char* data, std::size_t size) {
        if (m_next < m_start.size()) {
            const std::size_t part = std::min(size, m_start.size() - m_next);
            std::memcpy(data, m_start.data() + m_next, part);
            m_next += part;
            return static_cast<long>(part);
        }
        if (m_unread == 0) {
            return 0;
        }
        const long got = m_connection.Receive(data, std::min<unsigned long long>(m_unread, size));
        if (got > 0) {
            m_unread -= static_cast<unsigned long long>(got);
        }
        return got;
    }

private:
    sr::http::PlainConnection& m_connection;
    std::string m_start;
    std::size_t m_next = 0;
    unsigned long long m_unread; // of the body, not yet taken from the socket
};

std::string Narrow(const wxString& text) {
    return std::string(text.fn_str());
}

} // namespace

DownloadLimits DownloadLimits::FromSettings() {
    const sr::Settings& settings = sr::Settings::Get();
    DownloadLimits limits;
    limits.silenceSeconds = settings.timings.silenceSeconds;
    limits.minBytesPerSecond = settings.minPatchBytesPerSecond;
    limits.rateWindow = std::chrono::seconds(settings.timings.patchRateWindowSeconds);
    limits.retries = 3;
    limits.statementDeadline = std::chrono::seconds(settings.timings.requestDeadlineSeconds);
    return limits;
}

FileDownLoadThread::FileDownLoadThread(std::shared_ptr<sr::OwnerLink> owner,
                                       std::shared_ptr<DownloadProgress> progress,
                                       const wxString& url, const wxString& folder,
                                       const wxString& expectedDigest, const DownloadLimits& limits)
    : Job(std::move(owner), 0), m_progress(std::move(progress)), m_url(url.Clone()),
      m_folder(folder.Clone()), m_expectedDigest(expectedDigest.Clone()), m_limits(limits) {}

wxThread::ExitCode FileDownLoadThread::Entry() {
    Failure failure;
    const wxString saved = Download(failure);
    const long long total = m_progress->total.load();
    FileDownloadJob::Result result;
    result.total = total;
    if (saved.empty()) {
        result.count = m_digestedCount;
        result.appError = failure.appError;
        // A failure on the network hands on its cause and peer instead.
        if ((failure.appError == sr::kErrPatchNotOpened ||
             failure.appError == sr::kErrPatchIncomplete) &&
            failure.net.Failed()) {
            result.networkCause = failure.net;
        } else {
            result.detail = failure.text;
        }
        result.noStatement = failure.noStatement;
        if (failure.appError == sr::kErrPatchNotSaved && !failure.diskFullFolder.empty()) {
            result.fullFolder = failure.diskFullFolder;
            result.detail.clear();
        }
        Send<FileDownloadState::kFailed>(result);
    } else {
        result.savedPath = saved;
        result.count = m_progress->received.load();
        Send<FileDownloadState::kSaved>(result);
    }
    return 0;
}

wxString FileDownLoadThread::Download(Failure& failure) {
    // The last request's network failure stays: it tells why the retries ran out.
    const auto fail = [&failure](int appError, const wxString& text = wxString()) {
        failure.appError = appError;
        failure.text = text;
        return wxString();
    };
    DownloadTarget target;
    if (!ParseDownloadUrl(m_url.utf8_string(), target)) {
        wxLogStatus("bad url.");
        return fail(sr::kErrBadPatchUrl, m_url);
    }

    // A patch is kept between runs only in a folder nobody else can write:
    // whatever it holds is run once it is complete.
    PatchFile file;
    const std::string partial =
        IsPrivateFolder(m_limits.partialFolder)
            ? PartialPatchPath(m_limits.partialFolder, m_expectedDigest.utf8_string())
            : std::string();
    const auto open = [&file, &partial, this] {
        return (!partial.empty() && file.Resume(partial)) || file.Create(Narrow(m_folder));
    };
    if (!open()) {
        wxLogStatus("File Save is Faild.");
        return fail(sr::kErrPatchNotSaved);
    }
    // Kept bytes that don't fit the server's file, or that end in a wrong
    // digest, are dropped and the patch fetched from its first byte: once,
    // so that a server that keeps refusing ends the download.
    bool startedOver = false;
    if (file.Size() > 0) {
        wxLogStatus("resuming the patch at %llu bytes", file.Size());
    }
    for (;;) {
        int cuts = 0;
        for (int request = 0;; ++request) {
            const Outcome outcome = Transfer(target, file, request, failure);
            if (outcome == Outcome::kComplete) {
                break;
            }
            if (outcome == Outcome::kFailed) {
                return wxString();
            }
            if (outcome == Outcome::kStartOver) {
                if (startedOver) {
                    wxLogStatus("Download is Faild.");
                    file.Remove();
                    return fail(sr::kErrPatchNotOpened);
                }
                wxLogStatus("the kept bytes don't fit the server's patch: starting again");
                startedOver = true;
                if (!file.Restart()) {
                    FailWrite(file, failure);
                    return wxString();
                }
                continue;
            }
            if (cuts >= m_limits.retries || Cancellation().IsSet()) {
                wxLogStatus("Download is Faild.");
                return fail(sr::kErrPatchIncomplete);
            }
            const auto wait = m_limits.retryBackoff * (1 << cuts);
            ++cuts;
            wxLogStatus("the transfer was cut at %llu bytes: retry %d of %d in %lld ms",
                        file.Size(), cuts, m_limits.retries, static_cast<long long>(wait.count()));
            if (!Cancellation().SleepFor(wait)) {
                return fail(sr::kErrPatchIncomplete);
            }
        }
        wxLogStatus("Download is Succsess.");

        // The digest is of every byte of the finished file (a resumed part
        // included), in a folder nobody else can write, taken before the
        // move, so that a mismatching file never appears under the name the
        // caller runs.
        wxString digest;
        if (!file.Finish() || !file.Digest(digest)) {
            wxLogStatus("File Save is Faild.");
            FailWrite(file, failure);
            return wxString();
        }
        if (!m_expectedDigest.empty() && digest == m_expectedDigest) {
            break;
        }
        wxLogStatus("File Save is Unmatch MD5.");
        // Bytes kept from an earlier run may be what is wrong: without them,
        // once.
        const bool again = !file.Fresh() && !startedOver;
        file.Remove(); // a partial patch that can't become the right one
        if (!again || !open()) {
            m_digestedCount = m_progress->received.load();
            return fail(sr::kErrPatchDigest,
                        wxString::Format("%s != %s", m_expectedDigest, digest));
        }
        wxLogStatus("the kept bytes were not the patch: starting again");
        startedOver = true;
    }
    const wxString saved =
        platform::ToWx(platform::PathFromWx(m_folder) / platform::PathFromUtf8(target.fileName));
    if (!file.Commit(Narrow(saved)) || !wxFileName::FileExists(saved)) {
        wxLogStatus("File Save is Faild.");
        return fail(sr::kErrPatchNotSaved);
    }
    wxLogStatus("File Save is Succsess.");
    if (m_withStatement && !FetchStatement(saved, failure)) {
        wxRemoveFile(saved); // never left where a patch is run from
        m_digestedCount = m_progress->received.load();
        return wxString();
    }
    return saved;
}

void FileDownLoadThread::FailWrite(PatchFile& file, Failure& failure) {
    failure.appError = sr::kErrPatchNotSaved;
    failure.text.clear();
    if (file.DiskFull()) {
        // A partial patch that can't grow only takes the room the next run
        // needs: it goes, and the player learns where the room is lacking.
        failure.diskFullFolder = wxFileName(wxString::FromUTF8(file.TemporaryPath())).GetPath();
        file.Remove();
    }
}

bool FileDownLoadThread::FetchStatement(const wxString& saved, Failure& failure) {
    const std::string url = m_url.utf8_string() + ".sig";
    const auto fail = [&failure, &url](const char* why) {
        wxLogStatus("the patch statement %s %s", url, why);
        failure.appError = sr::kErrPatchDigest;
        failure.text = wxString::Format("the patch statement %s %s", wxString::FromUTF8(url), why);
        failure.noStatement = true;
        return false;
    };
    DownloadTarget target;
    if (!ParseDownloadUrl(url, target)) {
        return fail("is no valid address");
    }
    const sr::http::WaitRules rules{Cancellation(),
                                    std::chrono::steady_clock::now() + m_limits.statementDeadline,
                                    std::chrono::seconds(m_limits.silenceSeconds)};
    sr::http::PlainClient client;
    sr::http::SetStandardHeaders(client);
    wxMemoryBuffer reply;
    if (!client.Resolve(target.host, target.port) ||
        !client.Exchange(target.path, nullptr, reply, kMaxStatementBytes, rules)) {
        return fail("was not served");
    }
    if (!platform::WriteFileAtomically(platform::PathFromWx(saved + ".sig"), reply.GetData(),
                                       reply.GetDataLen(), 0600)) {
        return fail("was not saved");
    }
    wxLogStatus("the patch statement %s was fetched (%zu bytes)", url, reply.GetDataLen());
    return true;
}

FileDownLoadThread::Outcome FileDownLoadThread::Transfer(const DownloadTarget& target,
                                                         PatchFile& file, int request,
                                                         Failure& failure) {
    const auto fail = [&failure](int appError) {
        failure.appError = appError;
        failure.text.clear();
        return Outcome::kFailed;
    };
    // What the reply itself gets wrong: the cause line calls it broken.
    const auto broken = [&failure, &target] {
        failure.net = {sr::http::FailureCause::kBrokenReply, 0, target.host, target.port};
    };
    failure.net = sr::http::NetFailure();
    // A patch may take minutes: no deadline for the whole, but every wait
    // still ends at the silence and at the owner's cancellation.
    const sr::http::WaitRules rules{Cancellation(), std::chrono::steady_clock::time_point::max(),
                                    std::chrono::seconds(m_limits.silenceSeconds)};
    if (file.Size() == 1 && !file.Restart()) { // one byte is not worth a range
        FailWrite(file, failure);
        return Outcome::kFailed;
    }
    sr::http::PlainClient client;
    sr::http::SetStandardHeaders(client);
    const unsigned long long have = file.Size();
    // Kept bytes are continued from their last one: its copy in the reply
    // shows that they are the start of the same file, and the reply's
    // "Content-Range" tells the file's size even when nothing more is
    // missing. A range that starts beyond the file's end is refused (416).
    const unsigned long long from = have > 0 ? have - 1 : 0;
    if (have > 0) {
        client.SetHeader("Range", "bytes=" + std::to_string(from) + "-");
    }
    sr::http::PlainConnection connection(rules);
    sr::http::ReplyHead head;
    std::string bodyStart;
    bool known = false;
    unsigned long long announced = 0;
    if (!client.Resolve(target.host, target.port) ||
        !client.Begin(connection, target.path, nullptr, head, bodyStart) ||
        !sr::http::PlainClient::AnnouncedLength(head, known, announced)) {
        if (client.Failure().Failed()) {
            wxLogStatus("%s", sr::http::FailureLogLine(client.Failure()));
            failure.net = client.Failure();
        } else if (!Cancellation().IsSet()) {
            broken();
        }
        // A ranged request refused (the file is no longer than the kept
        // bytes), or answered with a head that makes no sense.
        if (have > 0 && !Cancellation().IsSet() &&
            ((client.Failure().cause == sr::http::FailureCause::kHttpStatus &&
              client.Failure().httpStatus == 416) ||
             !client.Failure().Failed())) {
            return Outcome::kStartOver;
        }
        // A server that went away between two attempts may come back.
        if (request > 0 && !Cancellation().IsSet()) {
            return Outcome::kCut;
        }
        wxLogStatus("Download is Faild.");
        return fail(sr::kErrPatchNotOpened);
    }
    // Without an announced size no count can match it.
    if (!known) {
        wxLogStatus("reply announces no length");
        wxLogStatus("Download is Faild.");
        broken();
        return fail(sr::kErrPatchIncomplete);
    }
    unsigned long long whole = 0;
    const RangeAnswer answer =
        JudgeRangeReply(from, head.Status(), head.Header("Content-Range"), announced, whole);
    if (answer == RangeAnswer::kRefused || whole > sr::Settings::Get().maxPatchBytes) {
        wxLogStatus("refused: status %d, range \"%s\", %llu bytes, for the bytes from %llu",
                    head.Status(), head.Header("Content-Range").substr(0, 80), announced, from);
        broken();
        if (answer == RangeAnswer::kRefused && have > 0) {
            return Outcome::kStartOver; // what the file holds may not be what the server has
        }
        wxLogStatus("Download is Faild.");
        return fail(sr::kErrPatchNotOpened);
    }
    if (answer == RangeAnswer::kWhole && have > 0) {
        wxLogStatus("the server sends the whole patch: starting again");
        if (!file.Restart()) {
            FailWrite(file, failure);
            return Outcome::kFailed;
        }
    }
    BodySource body(connection, std::move(bodyStart), announced);
    if (answer == RangeAnswer::kRest) {
        char kept = 0;
        char sent = 0;
        if (body.Read(&sent, 1) != 1) {
            failure.net = {connection.Cause() == sr::http::FailureCause::kNone
                               ? sr::http::FailureCause::kBrokenReply
                               : connection.Cause(),
                           0, target.host, target.port};
            return Cancellation().IsSet() ? fail(sr::kErrPatchIncomplete) : Outcome::kCut;
        }
        if (!file.LastByte(kept) || kept != sent) {
            wxLogStatus("the byte at %llu differs from the kept one", from);
            broken();
            return Outcome::kStartOver;
        }
    }
    const long long total = static_cast<long long>(whole);
    long long received = answer == RangeAnswer::kRest ? static_cast<long long>(have) : 0;
    m_progress->total.store(total);
    wxLogStatus("Start Download %lld bytes", total);
    if (received > 0) {
        Publish(received);
    }

    RateFloor floor(m_limits.minBytesPerSecond, m_limits.rateWindow);
    floor.Begin(RateFloor::Clock::now(), received);
    // Why the transfer stopped short, should it.
    sr::http::FailureCause cut = sr::http::FailureCause::kNone;
    while (received < total && !Cancellation().IsSet()) {
        // The bytes land where the file buffers them: no copy between the
        // socket and the disk but the kernel's own.
        std::size_t room = 0;
        char* space = file.Space(room);
        const long got = body.Read(space, room);
        if (got <= 0) {
            // A close before the end leaves the reply incomplete; a broken
            // connection knows its own cause.
            cut = got == 0 || connection.Cause() == sr::http::FailureCause::kNone
                      ? sr::http::FailureCause::kBrokenReply
                      : connection.Cause();
            break;
        }
        if (!file.Added(static_cast<std::size_t>(got))) {
            wxLogStatus("File Save is Faild.");
            FailWrite(file, failure);
            return Outcome::kFailed;
        }
        // The progress still moves in chunks of at most kChunkBytes, each
        // one published, however much one read brought.
        const long long end = received + got;
        while (received < end) {
            received += std::min(kChunkBytes, end - received);
            Publish(received);
        }
        if (!floor.Keeps(RateFloor::Clock::now(), received)) {
            wxLogStatus("the transfer brought less than %lld bytes in %lld ms: given up",
                        floor.FloorBytes(), static_cast<long long>(m_limits.rateWindow.count()));
            cut = sr::http::FailureCause::kTimedOut;
            break;
        }
    }
    wxLogStatus("Downloaded %lld bytes", received);
    if (received == total) {
        return Outcome::kComplete;
    }
    if (Cancellation().IsSet()) {
        return fail(sr::kErrPatchIncomplete);
    }
    failure.net = {cut, 0, target.host, target.port};
    return Outcome::kCut;
}

void FileDownLoadThread::Publish(long long received) const {
    m_progress->received.store(received, std::memory_order_release);
    if (!m_progress->eventPending.exchange(true, std::memory_order_acq_rel)) {
        Report({received, m_progress->total.load()});
    }
}
