#include "common/status_log.h"

#include "common/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/thread.h>

namespace sr {
namespace {

class StatusFileLog : public wxLog {
public:
    explicit StatusFileLog(std::FILE* file) : m_file(file) {}
    ~StatusFileLog() override {
        if (m_file) {
            std::fclose(m_file);
        }
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        if (level > wxLOG_Info && level != wxLOG_Status) {
            return;
        }
        // utf8_str() may point into the string's own conversion cache, so the
        // string must outlive the buffer: keep it in a named variable.
        const wxString text = FormatStatusLine(msg, info);
        const wxScopedCharBuffer line = text.utf8_str();
        std::lock_guard<std::mutex> guard(m_lock);
        std::fwrite(line.data(), 1, line.length(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file);
    }

private:
    std::FILE* m_file;
    std::mutex m_lock;
};

// Opens the log file for appending without trusting what is at `path`: the
// variable may name a place that others can write to (/tmp), where a planted
// symbolic link would make the program append to a file of the attacker's
// choice, or a planted file would hand them the lines. The lines name the
// user and the account's e-mail address, so a new file is readable by its
// owner only. -1 and the reason when the path is refused.
int OpenLogFile(const std::string& path, std::string& reason) {
    // O_NONBLOCK: a FIFO planted at the path must not hold the program up.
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
    return fd;
}

// The file the log goes to, once installed (GUI thread only).
wxString& InstalledPath() {
    static wxString path;
    return path;
}

} // namespace

wxString StatusLogPath() {
    return InstalledPath();
}

std::string EscapeControls(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

wxString FormatStatusLine(const wxString& msg, const wxLogRecordInfo& info) {
    // timestampMS is the one the toolkit fills; the old seconds field is left at 0.
    const wxDateTime when(wxLongLong(info.timestampMS));
    wxString text = msg;
    text.Trim(); // several lines end in "\n"; one record is one line of the file
    const wxString line = wxString::Format(
        "%s.%03d [%lu] %s:%d %s: %s", when.FormatISOCombined(' '),
        static_cast<int>(when.GetMillisecond()), static_cast<unsigned long>(info.threadId),
        wxFileName(info.filename ? info.filename : "").GetFullName(), info.line,
        info.func ? info.func : "", text);
    // Control characters are escaped byte-wise in UTF-8, where no byte of a
    // longer character falls below 0x80: the round trip keeps every other text.
    const wxScopedCharBuffer utf8 = line.utf8_str();
    return wxString::FromUTF8(EscapeControls(std::string(utf8.data(), utf8.length())));
}

void InstallStatusLogFile() {
    const std::string& path = Settings::Get().logPath;
    if (path.empty()) {
        return;
    }
    std::string reason;
    const int fd = OpenLogFile(path, reason);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "a");
    if (!file) {
        if (fd >= 0) {
            reason = std::strerror(errno);
            ::close(fd);
        }
        // The one place that can tell: the log is what failed.
        std::fprintf(stderr, "STONEREACH_LOG %s: %s; no log file\n", EscapeControls(path).c_str(),
                     reason.c_str());
        return;
    }
    InstalledPath() = wxString::FromUTF8(path);
    // Status records pass even in release builds (level info).
    wxLog::SetLogLevel(wxLOG_Info);
    // The chain becomes the active target and still hands every record on to
    // the previous one, so error boxes keep working. The toolkit owns it.
    new wxLogChain(new StatusFileLog(file));
}

} // namespace sr
