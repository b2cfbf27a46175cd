// The MD5 of a file as it is written, taken on a worker of the kit's own
// (joined before the object goes) that reads the written bytes back through
// its own descriptor of the same open file (from the page cache, where they
// have just been put). The writer only says
// how far it has written and never waits for the digest, so the download runs
// at the pace of the network and the disk while the digest follows as fast as
// it can; on a busy machine the two don't hold each other up. Reading the open
// file rather than a path means the digest is of exactly the file written,
// whatever happens to names in its folder.
#pragma once

#include "common/crypt/crypt.h"
#include "common/worker/owner_link.h"
#include "platform/file.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sr {
class Worker;
} // namespace sr

class BackgroundDigest {
public:
    // `file`: the file being written from its start; it is duplicated, so the
    // caller may close its own handle before Finish.
    explicit BackgroundDigest(const platform::File& file);
    ~BackgroundDigest();
    BackgroundDigest(const BackgroundDigest&) = delete;
    BackgroundDigest& operator=(const BackgroundDigest&) = delete;

    // The first `count` bytes of the file are written (a count that only
    // grows).
    void Written(unsigned long long count);

    // Waits for the digest of every byte written; the text as CalcMD5 gives
    // it. False (logged) when the file could not be read back. Call once.
    bool Finish(wxString& out);

private:
    class Thread;

    void Run();
    // Digests bytes [from, to) of the file through `buffer`; false (with
    // m_error) when a read fails.
    bool Take(std::vector<char>& buffer, unsigned long long from, unsigned long long to);

    platform::File m_file;
    std::mutex m_lock;
    std::condition_variable m_changed;
    unsigned long long m_written = 0;
    // Wake-ups go only to a thread that sleeps, so telling the digest of new
    // bytes costs a lock and, while it is busy, no system call.
    bool m_digestWaits = false;
    unsigned long long m_waitingAt = 0; // the count the sleeping digest has taken
    bool m_finishing = false;           // no more bytes will come
    bool m_done = false;                // the thread ended: all taken, or a failure
    bool m_failed = false;
    std::string m_error; // why, when failed; logged by Finish
    Md5Stream m_digest;  // touched by the digest thread only until m_done
    // Cancelled when the object goes (and by the program's exit), so that a
    // digest far behind (a cancelled download) stops between reads instead
    // of reading to the end. The link has no owner: the digest sends no
    // notices, its result is read under the lock.
    std::shared_ptr<sr::OwnerLink> m_link;
    std::unique_ptr<sr::Worker> m_thread; // null when it couldn't be started
};
