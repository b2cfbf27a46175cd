// The file end of the log: lines appended to one file that never grows past a
// bound. When the next line would pass it, the file is rotated: "name.log"
// becomes "name.1.log", "name.1.log" becomes "name.2.log" and so on up to
// `olderFiles`, the oldest dropped; with no older files kept, the file starts
// again empty. Each line is one write on a file opened once; nothing
// is synced, so logging stays cheap.
#pragma once

#include "platform/file.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace sr {

struct LogFileOptions {
    std::string path; // "<folder>/<name>.log" when older files are kept
    std::uint64_t maxBytes = std::uint64_t{1} << 20;
    int olderFiles = 3;
};

class LogFile {
public:
    // Opens `options.path` for appending without trusting what is there: a
    // symbolic link, a FIFO, another user's file or one that group or others
    // may write is refused. A new file is created mode 0600. Null and the
    // reason when the path is refused.
    static std::unique_ptr<LogFile> Open(const LogFileOptions& options, std::string& reason);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Appends `line` and a line feed (a line longer than the bound is cut to
    // it). Safe on any thread; a failed write is dropped, the program runs on.
    void WriteLine(const std::string& line);

    // "<folder>/<name>.<n>.log": the n-th older file of `path` ("<name>.log").
    static std::string OlderFilePath(const std::string& path, int n);

private:
    LogFile(LogFileOptions options, platform::File file, std::uint64_t size);
    void Rotate();

    const LogFileOptions m_options;
    std::mutex m_lock;
    platform::File m_file;
    std::uint64_t m_size;
};

// Creates `folder` (and its missing parents) private to the user, and makes an
// existing one private if it is the user's own. False and the reason when it
// can't be, or when it is a link or belongs to another user.
bool MakePrivateFolder(const std::string& folder, std::string& reason);

} // namespace sr
