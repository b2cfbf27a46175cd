#include "updater/src/core/background_digest.h"

#include "common/worker/worker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <wx/log.h>

namespace {

// One read back: small enough to stay in the processor's cache until the
// digest has passed over it.
constexpr std::size_t kReadBytes = 128 * 1024;
// How far the writer must be ahead before a sleeping digest is woken: one
// wake-up per MiB rather than one per write when the digest keeps up.
constexpr unsigned long long kWakeBytes = 1024 * 1024;

} // namespace

// The digest's thread: a worker of the kit, so that it is listed among the
// running workers (the program's exit cancels it and waits for it) and
// releases what OpenSSL keeps per thread when it ends.
class BackgroundDigest::Thread : public sr::Worker {
public:
    Thread(std::shared_ptr<sr::OwnerLink> link, BackgroundDigest& digest)
        : Worker(std::move(link), 0), m_digest(digest) {}

protected:
    ExitCode Entry() override {
        m_digest.Run();
        return 0;
    }

private:
    BackgroundDigest& m_digest;
};

BackgroundDigest::BackgroundDigest(const platform::File& file)
    : m_file(file.Duplicate()), m_link(sr::OwnerLink::Create(nullptr)) {
    auto thread = std::make_unique<Thread>(m_link, *this);
    if (thread->Run() == wxTHREAD_NO_ERROR) {
        m_thread = std::move(thread);
    } else {
        m_error = "no thread for the digest";
        m_failed = true;
        m_done = true;
    }
}

BackgroundDigest::~BackgroundDigest() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_finishing = true;
        // Bytes not yet digested are of no use to anyone now.
        m_failed = true;
    }
    m_link->Cancel();
    m_changed.notify_all();
    if (m_thread) {
        m_thread->Wait(wxTHREAD_WAIT_BLOCK);
    }
}

void BackgroundDigest::Written(unsigned long long count) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_written = count;
    if (m_digestWaits && m_written >= m_waitingAt + kWakeBytes) {
        m_changed.notify_all();
    }
}

void BackgroundDigest::Run() {
    std::vector<char> buffer(kReadBytes);
    unsigned long long taken = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_digestWaits = true;
        m_waitingAt = taken;
        m_changed.wait(lock, [&] { return m_written >= taken + kWakeBytes || m_finishing; });
        m_digestWaits = false;
        if (m_failed || m_written == taken) {
            break; // given up, or finishing with everything taken
        }
        const unsigned long long upTo = m_written;
        lock.unlock();
        const bool read = Take(buffer, taken, upTo);
        lock.lock();
        if (!read) {
            m_failed = true;
            break;
        }
        taken = upTo;
    }
    m_done = true;
    m_changed.notify_all();
}

bool BackgroundDigest::Take(std::vector<char>& buffer, unsigned long long from,
                            unsigned long long to) {
    if (!m_file.IsOpen()) {
        m_error = "no descriptor of the file";
        return false;
    }
    while (from < to) {
        if (m_link->Cancellation().IsSet()) {
            m_error = "abandoned";
            return false;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<unsigned long long>(buffer.size(), to - from));
        const long got = m_file.ReadAt(from, buffer.data(), want);
        if (got <= 0) {
            m_error = got < 0 ? std::strerror(errno) : "the file is shorter than written";
            return false;
        }
        m_digest.Update(buffer.data(), static_cast<std::size_t>(got));
        from += static_cast<unsigned long long>(got);
    }
    return true;
}

bool BackgroundDigest::Finish(wxString& out) {
    out.clear();
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_finishing = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_done; });
        if (m_failed) {
            wxLogStatus("reading the written file back failed: %s", m_error);
            return false;
        }
    }
    return m_digest.Finish(out);
}
