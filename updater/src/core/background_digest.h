// The MD5 of a file as it is written, taken on a thread of its own so that
// the digest overlaps the download instead of following it. The writer hands
// over each buffer once it has written it out and gets a buffer to fill next;
// two buffers take turns, so at most one waits for the digest.
#pragma once

#include "common/crypt/crypt.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class BackgroundDigest {
public:
    // `bufferBytes`: the size of each of the two buffers.
    explicit BackgroundDigest(std::size_t bufferBytes);
    ~BackgroundDigest();
    BackgroundDigest(const BackgroundDigest&) = delete;
    BackgroundDigest& operator=(const BackgroundDigest&) = delete;

    // The buffer to fill now (its size is bufferBytes).
    std::vector<char>& Current() { return m_buffers[m_current]; }

    // Hands the first `used` bytes of Current() to the digest and makes the
    // other buffer current, waiting until the digest has finished with it.
    void HandOver(std::size_t used);

    // Waits for the digest of everything handed over; the text as CalcMD5
    // gives it. Call once.
    bool Finish(wxString& out);

private:
    void Run();

    std::vector<char> m_buffers[2];
    int m_current = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_pending = -1; // the buffer the digest is to take next, -1 none
    std::size_t m_pendingUsed = 0;
    bool m_busy = false; // the digest works on the buffer not current
    bool m_stop = false;
    Md5Stream m_digest; // touched by the digest thread only until Finish
    std::thread m_thread;
};
