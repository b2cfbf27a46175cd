#include "updater/src/core/patch_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <wx/log.h>

namespace {

// The socket is read straight into these buffers and each full one is written
// out and digested. 64 KiB keeps a buffer in the processor's cache from the
// read through the write (measured: a third of the kernel time of 1 MiB
// buffers) while still costing only 16 reads and writes per MiB.
constexpr std::size_t kBufferBytes = 64 * 1024;
// How much the digest may lag behind the writing (4 MiB): enough to ride out
// stretches in which the digest thread gets no processor on a busy machine,
// while the memory stays small.
constexpr std::size_t kBufferCount = 64;

} // namespace

PatchFile::~PatchFile() {
    Discard();
}

void PatchFile::Discard() {
    m_fd.Reset();
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
        m_path.clear();
    }
}

bool PatchFile::Create(const std::string& folder) {
    Discard();
    std::string pattern = folder + "/umvXXXXXX";
    // mkstemp makes the file 0600 and never reuses an existing name.
    m_fd.Reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!m_fd.IsOpen()) {
        wxLogStatus("no temporary file in \"%s\": %s", folder, std::strerror(errno));
        return false;
    }
    m_path = pattern;
    m_digest = std::make_unique<BackgroundDigest>(kBufferBytes, kBufferCount);
    m_used = 0;
    return true;
}

bool PatchFile::Flush() {
    std::vector<char>& buffer = m_digest->Current();
    const std::size_t used = m_used;
    const char* next = buffer.data();
    while (m_used > 0) {
        const ssize_t wrote = ::write(m_fd.Get(), next, m_used);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            wxLogStatus("writing \"%s\" failed: %s", m_path, std::strerror(errno));
            return false;
        }
        next += wrote;
        m_used -= static_cast<std::size_t>(wrote);
    }
    // Written out: the digest takes the bytes while the other buffer fills.
    m_digest->HandOver(used);
    return true;
}

char* PatchFile::Space(std::size_t& room) {
    if (!m_fd.IsOpen()) {
        room = 0;
        return nullptr;
    }
    std::vector<char>& buffer = m_digest->Current();
    room = buffer.size() - m_used;
    return buffer.data() + m_used;
}

bool PatchFile::Added(std::size_t size) {
    if (!m_fd.IsOpen()) {
        return false;
    }
    m_used += size;
    return m_used < m_digest->Current().size() || Flush();
}

bool PatchFile::Finish() {
    if (!m_fd.IsOpen()) {
        return false;
    }
    const bool written = Flush();
    // Closed here, not by the owner: a failed close can mean lost data.
    const bool closed = ::close(m_fd.Release()) == 0;
    if (!written || !closed) {
        wxLogStatus("finishing \"%s\" failed: %s", m_path, std::strerror(errno));
        return false;
    }
    return true;
}

bool PatchFile::Commit(const std::string& target) {
    if (m_fd.IsOpen() || m_path.empty() || std::rename(m_path.c_str(), target.c_str()) != 0) {
        wxLogStatus("moving the patch to \"%s\" failed: %s", target, std::strerror(errno));
        Discard();
        return false;
    }
    m_path.clear();
    return true;
}
