// The MD5 of a file as it is written, taken on a thread of its own so that
// the digest overlaps the download instead of following it. The writer hands
// over each buffer once it has written it out and fills the next one of a
// ring; it waits only when the digest is a whole ring behind, so that the
// two threads run at their own pace through the hiccups of a shared machine.
#pragma once

#include "common/crypt/crypt.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class BackgroundDigest {
public:
    // `bufferBytes`: the size of each buffer; `bufferCount` (>= 2): how many
    // take turns.
    BackgroundDigest(std::size_t bufferBytes, std::size_t bufferCount);
    ~BackgroundDigest();
    BackgroundDigest(const BackgroundDigest&) = delete;
    BackgroundDigest& operator=(const BackgroundDigest&) = delete;

    // The buffer to fill now (its size is bufferBytes).
    std::vector<char>& Current() { return m_buffers[m_current]; }

    // Hands the first `used` bytes of Current() to the digest and makes the
    // next buffer current, waiting until the digest has finished with it.
    void HandOver(std::size_t used);

    // Waits for the digest of everything handed over; the text as CalcMD5
    // gives it. Call once.
    bool Finish(wxString& out);

private:
    void Run();

    std::vector<std::vector<char>> m_buffers;
    std::vector<std::size_t> m_used; // of each handed-over buffer
    std::size_t m_current = 0;       // the writer's; the writer's alone
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_next = 0;   // the buffer the digest takes next
    std::size_t m_queued = 0; // handed over and not yet digested
    // Who sleeps on m_changed: wake-ups are sent only to a sleeper, so the
    // usual hand-over costs a lock and no system call.
    bool m_writerWaits = false;
    bool m_digestWaits = false;
    bool m_stop = false;
    Md5Stream m_digest; // touched by the digest thread only until Finish
    std::thread m_thread;
};
