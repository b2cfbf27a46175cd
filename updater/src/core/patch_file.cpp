#include "updater/src/core/patch_file.h"

#include "platform/folder_handle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <wx/log.h>

namespace {

// The socket is read straight into this buffer, which is written out whenever
// it is full. 64 KiB keeps it in the processor's cache from the read through
// the write (measured: a third of the kernel time of 1 MiB) while costing only
// 16 reads and writes per MiB.
constexpr std::size_t kBufferBytes = 64 * 1024;

} // namespace

PatchFile::~PatchFile() {
    Discard();
}

void PatchFile::Discard() {
    if (m_keep && m_file.IsOpen()) {
        Flush(); // what has arrived is worth keeping for the next attempt
    }
    m_file = platform::File();
    if (m_keep && m_written == 0) {
        m_keep = false; // an empty partial patch saves the next run nothing
    }
    if (!m_path.empty() && !m_keep) {
        platform::RemoveFile(m_path);
    }
    m_path.clear();
    m_keep = false;
    m_writeError = 0;
    m_digest.reset(); // its thread goes before the next file's
}

void PatchFile::Remove() {
    m_keep = false;
    m_used = 0;
    Discard();
}

bool PatchFile::Resume(const std::string& path) {
    Discard();
    m_file = platform::File::OpenForUpdating(path, 0600);
    platform::EntryInfo info;
    if (!m_file.IsOpen() || !m_file.Look(info) || info.kind != platform::EntryKind::kFile ||
        !info.mine || !m_file.SeekToEnd()) {
        wxLogStatus("no partial patch \"%s\": %s", path, std::strerror(errno));
        m_file = platform::File();
        return false;
    }
    m_path = path;
    m_keep = true;
    m_buffer.resize(kBufferBytes);
    m_used = 0;
    m_written = static_cast<unsigned long long>(info.size);
    m_fresh = m_written == 0;
    m_digest = std::make_unique<BackgroundDigest>(m_file);
    m_digest->Written(m_written);
    return true;
}

bool PatchFile::Restart() {
    if (!m_file.IsOpen() || !m_file.Truncate(0) || !m_file.Seek(0)) {
        wxLogStatus("emptying \"%s\" failed: %s", m_path, std::strerror(errno));
        return false;
    }
    m_used = 0;
    m_written = 0;
    m_fresh = true;
    // The digest may have read the old bytes: a new one from the start.
    m_digest = std::make_unique<BackgroundDigest>(m_file);
    return true;
}

bool PatchFile::Create(const std::string& folder) {
    Discard();
    platform::Path pattern = platform::Path(folder) / "umvXXXXXX";
    // A new private file, never one of an existing name.
    m_file = platform::File::CreateUnique(pattern);
    if (!m_file.IsOpen()) {
        wxLogStatus("no temporary file in \"%s\": %s", folder, std::strerror(errno));
        return false;
    }
    m_path = pattern.string();
    m_fresh = true;
    m_digest = std::make_unique<BackgroundDigest>(m_file);
    m_buffer.resize(kBufferBytes);
    m_used = 0;
    m_written = 0;
    return true;
}

bool PatchFile::Flush() {
    const char* next = m_buffer.data();
    while (m_used > 0) {
        const long wrote = m_file.WriteSome(next, m_used);
        if (wrote <= 0) {
            m_writeError = wrote < 0 ? errno : ENOSPC; // a write of nothing: no room
            wxLogStatus("writing \"%s\" failed: %s", m_path, std::strerror(m_writeError));
            return false;
        }
        next += wrote;
        m_used -= static_cast<std::size_t>(wrote);
        m_written += static_cast<unsigned long long>(wrote);
    }
    m_digest->Written(m_written);
    return true;
}

bool PatchFile::LastByte(char& out) const {
    if (m_used > 0) {
        out = m_buffer[m_used - 1];
        return true;
    }
    return m_written > 0 && m_file.IsOpen() && m_file.ReadAt(m_written - 1, &out, 1) == 1;
}

bool PatchFile::DiskFull() const {
    return platform::IsDiskFull(m_writeError);
}

char* PatchFile::Space(std::size_t& room) {
    if (!m_file.IsOpen()) {
        room = 0;
        return nullptr;
    }
    room = m_buffer.size() - m_used;
    return m_buffer.data() + m_used;
}

bool PatchFile::Added(std::size_t size) {
    if (!m_file.IsOpen()) {
        return false;
    }
    m_used += size;
    return m_used < m_buffer.size() || Flush();
}

bool PatchFile::Finish() {
    if (!m_file.IsOpen()) {
        return false;
    }
    const bool written = Flush();
    // Closed here, not by the owner: a failed close can mean lost data.
    const bool closed = m_file.Close();
    if (written && !closed) {
        m_writeError = errno;
    }
    if (!written || !closed) {
        wxLogStatus("finishing \"%s\" failed: %s", m_path, std::strerror(errno));
        return false;
    }
    return true;
}

bool PatchFile::Commit(const std::string& target) {
    if (m_file.IsOpen() || m_path.empty() || std::rename(m_path.c_str(), target.c_str()) != 0) {
        wxLogStatus("moving the patch to \"%s\" failed: %s", target, std::strerror(errno));
        Discard();
        return false;
    }
    m_path.clear();
    m_keep = false;
    return true;
}
