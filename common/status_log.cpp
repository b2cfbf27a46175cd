#include "common/status_log.h"

#include "common/settings.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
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

}  // namespace

wxString FormatStatusLine(const wxString& msg, const wxLogRecordInfo& info) {
    // timestampMS is the one the toolkit fills; the old seconds field is left at 0.
    const wxDateTime when(wxLongLong(info.timestampMS));
    wxString text = msg;
    text.Trim();  // several lines end in "\n"; one record is one line of the file
    return wxString::Format("%s.%03d [%lu] %s:%d %s: %s", when.FormatISOCombined(' '),
                            static_cast<int>(when.GetMillisecond()),
                            static_cast<unsigned long>(info.threadId),
                            wxFileName(info.filename ? info.filename : "").GetFullName(),
                            info.line, info.func ? info.func : "", text);
}

void InstallStatusLogFile() {
    const std::string& path = Settings::Get().logPath;
    if (path.empty()) {
        return;
    }
    // The lines name the user and the account's e-mail address: a new log file
    // is readable by its owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    std::FILE* file = ::fdopen(fd, "a");
    if (!file) {
        ::close(fd);
        return;
    }
    // Status records pass even in release builds (level info).
    wxLog::SetLogLevel(wxLOG_Info);
    // The chain becomes the active target and still hands every record on to
    // the previous one, so error boxes keep working. The toolkit owns it.
    new wxLogChain(new StatusFileLog(file));
}

}  // namespace sr
