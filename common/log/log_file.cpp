/*
 * Opens the log file only after checking what the path holds, appends bounded lines under one
 * lock, and rotates into numbered older files when a line would pass the bound. Open and Rotate
 * share one opening routine, so a file reopened after rotation passes the same checks as the
 * first. m_size starts at the file's size when opened and grows with each write, so rotation is
 * decided without asking the file system.
 */
#include "common/log/log_file.h"

#include "platform/atomic_file.h"
#include "platform/folder_handle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sr {
namespace {

// Not open, and the reason, when the path is refused (see LogFile::Open).
platform::File OpenForAppending(const std::string& path, std::string& reason, std::uint64_t& size) {
    // Never through a link (a link planted at the path would make us append to
    // a file of someone else's choice), never waiting on a planted FIFO.
    platform::File file = platform::File::OpenForAppending(path, 0600);
    if (!file.IsOpen()) {
        // ELOOP is taken to mean a link at the path; every other failure keeps the system's text.
        reason = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
        return file;
    }
    platform::EntryInfo info;
    if (!file.Look(info)) {
        reason = std::strerror(errno);
    } else if (info.kind != platform::EntryKind::kFile) {
        reason = "is not a regular file";
    } else if (!info.mine) {
        reason = "belongs to another user";
    } else if ((info.permissions & 022) != 0) {
        reason = "is writable by group or others";
    }
    // Any refusal returns an unopened file, so callers test only IsOpen and read the reason.
    if (!reason.empty()) {
        return platform::File();
    }
    size = info.size;
    return file;
}

} // namespace

bool MakePrivateFolder(const std::string& folder, std::string& reason) {
    if (!platform::MakeFolders(folder, 0700)) {
        reason = std::strerror(errno);
        return false;
    }
    platform::EntryInfo info;
    if (!platform::LookAt(folder, info)) {
        reason = std::strerror(errno);
    } else if (info.kind != platform::EntryKind::kFolder) {
        reason = "is not a folder";
    } else if (!info.mine) {
        reason = "belongs to another user";
    } else if ((info.permissions & 077) != 0 && !platform::SetPermissions(folder, 0700)) {
        reason = std::strerror(errno);
    }
    return reason.empty();
}

std::string LogFile::OlderFilePath(const std::string& path, int n) {
    const std::string suffix = ".log";
    // A path without the ".log" ending still gets one: both "x.log" and "x" give "x.2.log" for n
    // 2.
    const bool logName = path.size() > suffix.size() &&
                         path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    const std::string stem = logName ? path.substr(0, path.size() - suffix.size()) : path;
    return stem + "." + std::to_string(n) + suffix;
}

std::unique_ptr<LogFile> LogFile::Open(const LogFileOptions& options, std::string& reason) {
    std::uint64_t size = 0;
    platform::File file = OpenForAppending(options.path, reason, size);
    if (!file.IsOpen()) {
        return nullptr;
    }
    return std::unique_ptr<LogFile>(new LogFile(options, std::move(file), size));
}

LogFile::LogFile(LogFileOptions options, platform::File file, std::uint64_t size)
    : m_options(std::move(options)), m_file(std::move(file)), m_size(size) {}

LogFile::~LogFile() = default;

void LogFile::WriteLine(const std::string& line) {
    // One byte is kept for the line feed: with maxBytes 10 a 15-byte line is cut to 9 and written
    // as 10 bytes; with maxBytes 0 only the line feed is written.
    const std::uint64_t room = m_options.maxBytes > 0 ? m_options.maxBytes - 1 : 0;
    std::string record = line.size() > room ? line.substr(0, room) : line;
    record += '\n';
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_file.IsOpen()) {
        return;
    }
    // An empty file never rotates, so a first line always lands; with maxBytes 100 and 95 bytes
    // written, a 6-byte record makes 101 and rotates first.
    if (m_size > 0 && m_size + record.size() > m_options.maxBytes) {
        Rotate();
        if (!m_file.IsOpen()) {
            return;
        }
    }
    m_file.WriteAll(record.data(), record.size());
    m_size += record.size();
}

// Under m_lock. Whatever fails, the current file keeps its bound: if it can't
// be moved aside it is emptied instead.
void LogFile::Rotate() {
    const std::string& path = m_options.path;
    if (m_options.olderFiles > 0) {
        for (int n = m_options.olderFiles - 1; n >= 1; --n) {
            // Renaming from the highest number down moves each older file before its name is
            // reused: with olderFiles 3, .2 becomes .3 before .1 becomes .2. Failed renames here
            // are ignored.
            std::rename(OlderFilePath(path, n).c_str(), OlderFilePath(path, n + 1).c_str());
        }
        if (std::rename(path.c_str(), OlderFilePath(path, 1).c_str()) == 0) {
            m_file.Close();
            std::string reason;
            std::uint64_t size = 0;
            // If the reopen is refused, m_file stays closed and WriteLine drops every later line.
            m_file = OpenForAppending(path, reason, size);
            m_size = size;
            return;
        }
    }
    if (m_file.Truncate(0)) {
        m_size = 0;
    }
}

} // namespace sr
