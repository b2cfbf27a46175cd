#include "updater/src/core/background_digest.h"

BackgroundDigest::BackgroundDigest(std::size_t bufferBytes, std::size_t bufferCount)
    : m_buffers(bufferCount < 2 ? 2 : bufferCount, std::vector<char>(bufferBytes)),
      m_used(m_buffers.size(), 0), m_thread([this] { Run(); }) {}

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
    m_used[m_current] = used;
    ++m_queued;
    m_current = (m_current + 1) % m_buffers.size();
    const bool wake = m_digestWaits;
    // The next buffer is free unless every buffer waits for the digest.
    m_writerWaits = m_queued == m_buffers.size();
    if (wake) {
        m_changed.notify_all();
    }
    m_changed.wait(lock, [this] { return m_queued < m_buffers.size(); });
    m_writerWaits = false;
}

void BackgroundDigest::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_digestWaits = m_queued == 0;
        m_changed.wait(lock, [this] { return m_queued > 0 || m_stop; });
        m_digestWaits = false;
        if (m_queued == 0) {
            return; // stopped with nothing left
        }
        const std::size_t index = m_next;
        lock.unlock();
        m_digest.Update(m_buffers[index].data(), m_used[index]);
        lock.lock();
        m_next = (m_next + 1) % m_buffers.size();
        --m_queued;
        if (m_writerWaits) {
            m_changed.notify_all();
        }
    }
}

bool BackgroundDigest::Finish(wxString& out) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_writerWaits = true;
    m_changed.wait(lock, [this] { return m_queued == 0; });
    m_writerWaits = false;
    return m_digest.Finish(out);
}
