#include "common/status_log.h"

#include "common/log/log_file.h"
#include "common/log/log_mask.h"
#include "common/settings.h"
#include "platform/machine_identity.h"
#include "platform/path.h"
#include "platform/special_folders.h"

#include <cstdio>
#include <memory>
#include <wx/datetime.h>
#include <wx/filename.h>

namespace sr {
namespace {

class StatusFileLog : public wxLog {
public:
    explicit StatusFileLog(std::unique_ptr<LogFile> file) : m_file(std::move(file)) {}

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        if (level > wxLOG_Info && level != wxLOG_Status) {
            return;
        }
        // utf8_str() may point into the string's own conversion cache, so the
        // string must outlive the buffer: keep it in a named variable.
        const wxString masked = wxString::FromUTF8(ProcessLogMask().Apply(msg.utf8_string()));
        const wxString text = FormatStatusLine(masked, info);
        const wxScopedCharBuffer line = text.utf8_str();
        m_file->WriteLine(std::string(line.data(), line.length()));
    }

private:
    std::unique_ptr<LogFile> m_file; // thread-safe on its own
};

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

std::string StatusLogFolder() {
    return (platform::GetSpecialFolder(platform::SpecialFolder::kLocalData) /
            Settings::Get().appFolder / "logs")
        .string();
}

void InstallStatusLogFile(const std::string& program) {
    // The login name is part of most paths a line can name (the home folder).
    ProcessLogMask().AddName(platform::LoginName());
    LogFileOptions options;
    const std::string& chosen = Settings::Get().logPath;
    std::string reason;
    if (chosen.empty()) {
        const std::string folder = StatusLogFolder();
        options.path = (platform::Path(folder) / (program + ".log")).string();
        MakePrivateFolder(folder, reason);
    } else {
        options.path = chosen;
        options.olderFiles = 0;
    }
    std::unique_ptr<LogFile> file = reason.empty() ? LogFile::Open(options, reason) : nullptr;
    if (!file) {
        // The one place that can tell: the log is what failed.
        std::fprintf(stderr, "%s %s: %s; no log file\n", chosen.empty() ? "log" : "STONEREACH_LOG",
                     EscapeControls(options.path).c_str(), reason.c_str());
        return;
    }
    InstalledPath() = wxString::FromUTF8(options.path);
    // Status records pass even in release builds (level info).
    wxLog::SetLogLevel(wxLOG_Info);
    // The chain becomes the active target and still hands every record on to
    // the previous one, so error boxes keep working. The toolkit owns it.
    new wxLogChain(new StatusFileLog(std::move(file)));
}

} // namespace sr
