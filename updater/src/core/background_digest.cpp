#include "updater/src/core/background_digest.h"

BackgroundDigest::BackgroundDigest(std::size_t bufferBytes)
    : m_buffers{std::vector<char>(bufferBytes), std::vector<char>(bufferBytes)},
      m_thread([this] { Run(); }) {}

BackgroundDigest::~BackgroundDigest() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundDigest::HandOver(std::size_t used) {
    std::unique_lock<std::mutex> lock(m_lock);
    // The other buffer must be free before it becomes current.
    m_changed.wait(lock, [this] { return m_pending < 0 && !m_busy; });
    m_pending = m_current;
    m_pendingUsed = used;
    m_current = 1 - m_current;
    lock.unlock();
    m_changed.notify_all();
}

void BackgroundDigest::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_pending >= 0 || m_stop; });
        if (m_pending < 0) {
            return; // stopped with nothing left
        }
        const int index = m_pending;
        const std::size_t used = m_pendingUsed;
        m_pending = -1;
        m_busy = true;
        lock.unlock();
        m_digest.Update(m_buffers[index].data(), used);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

bool BackgroundDigest::Finish(wxString& out) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_pending < 0 && !m_busy; });
    return m_digest.Finish(out);
}
