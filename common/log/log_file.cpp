#include "common/log/log_file.h"

#include "platform/atomic_file.h"
#include "platform/folder_handle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sr {
namespace {

// -1 and the reason when the path is refused (see LogFile::Open).
int OpenForAppending(const std::string& path, std::string& reason, std::uint64_t& size) {
    // O_NOFOLLOW: a link planted at the path would make us append to a file of
    // someone else's choice. O_NONBLOCK: a planted FIFO must not hold us up.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        reason = "is not a regular file";
    } else if (st.st_uid != ::geteuid()) {
        reason = "belongs to another user";
    } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = "is writable by group or others";
    }
    if (!reason.empty()) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

} // namespace

bool MakePrivateFolder(const std::string& folder, std::string& reason) {
    if (!platform::MakeFolders(folder, 0700)) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
        reason = "is not a folder";
    } else if (st.st_uid != ::geteuid()) {
        reason = "belongs to another user";
    } else if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        reason = std::strerror(errno);
    }
    return reason.empty();
}

std::string LogFile::OlderFilePath(const std::string& path, int n) {
    const std::string suffix = ".log";
    const bool logName = path.size() > suffix.size() &&
                         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string stem = logName ? path.substr(0, path.size() - suffix.size()) : path;
    return stem + "." + std::to_string(n) + suffix;
}

std::unique_ptr<LogFile> LogFile::Open(const LogFileOptions& options, std::string& reason) {
    std::uint64_t size = 0;
    const int fd = OpenForAppending(options.path, reason, size);
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<LogFile>(new LogFile(options, fd, size));
}

LogFile::LogFile(LogFileOptions options, int fd, std::uint64_t size)
    : m_options(std::move(options)), m_fd(fd), m_size(size) {}

LogFile::~LogFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void LogFile::WriteLine(const std::string& line) {
    const std::uint64_t room = m_options.maxBytes > 0 ? m_options.maxBytes - 1 : 0;
    std::string record = line.size() > room ? line.substr(0, room) : line;
    record += '\n';
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd < 0) {
        return;
    }
    if (m_size > 0 && m_size + record.size() > m_options.maxBytes) {
        Rotate();
        if (m_fd < 0) {
            return;
        }
    }
    platform::WriteAll(m_fd, record.data(), record.size());
    m_size += record.size();
}

// Under m_lock. Whatever fails, the current file keeps its bound: if it can't
// be moved aside it is emptied instead.
void LogFile::Rotate() {
    const std::string& path = m_options.path;
    if (m_options.olderFiles > 0) {
        for (int n = m_options.olderFiles - 1; n >= 1; --n) {
            ::rename(OlderFilePath(path, n).c_str(), OlderFilePath(path, n + 1).c_str());
        }
        if (::rename(path.c_str(), OlderFilePath(path, 1).c_str()) == 0) {
            ::close(m_fd);
            std::string reason;
            std::uint64_t size = 0;
            m_fd = OpenForAppending(path, reason, size);
            m_size = size;
            return;
        }
    }
    if (::ftruncate(m_fd, 0) == 0) {
        m_size = 0;
    }
}

} // namespace sr
