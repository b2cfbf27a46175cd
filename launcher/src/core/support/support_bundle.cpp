/*
 * Collects the bundle's entries from the sources in a fixed order and masks every text. It then
 * builds the ZIP archive in memory and writes it to disk in one atomic write.
 * GatherSupportBundle's output is what WriteSupportBundle takes, and each entry's name becomes its
 * path in the archive.
 */
#include "launcher/src/core/support/support_bundle.h"

#include "launcher/src/core/support/install_listing.h"
#include "platform/atomic_file.h"

#include <algorithm>
#include <filesystem>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

namespace fs = std::filesystem;

namespace {

// 1 MiB, 1048576 bytes.
constexpr std::size_t kMaxLogBytes = std::size_t{1} << 20;

// The last kMaxLogBytes of a file, from the start of a line.
std::string LogTail(const std::string& path) {
    std::string text;
    if (!platform::ReadWholeFile(path, text)) {
        return "(could not be read)\n";
    }
    if (text.size() > kMaxLogBytes) {
        // For a text of 1048600 bytes, the first 24 bytes are dropped here.
        text.erase(0, text.size() - kMaxLogBytes);
        const std::size_t lineStart = text.find('\n');
        // The cut line's remnant is dropped up to and including the first newline; with no
        // newline, the whole last MiB stays.
        text.erase(0, lineStart == std::string::npos ? 0 : lineStart + 1);
    }
    return text;
}

std::vector<std::string> LogFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::error_code ignored;
        // is_regular_file follows links, so the is_symlink check is what keeps links to files out.
        if (it->is_regular_file(ignored) && !it->is_symlink(ignored)) {
            names.push_back(it->path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Lines(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        out += item + "\n";
    }
    return out;
}

} // namespace

std::vector<BundleEntry> GatherSupportBundle(const SupportBundleSources& sources,
                                             const sr::LogMask& mask) {
    std::vector<BundleEntry> entries;
    for (const std::string& name : LogFiles(sources.logFolder)) {
        entries.push_back({"logs/" + name, LogTail((fs::path(sources.logFolder) / name).string())});
    }
    if (!sources.chosenLog.empty()) {
        // The chosen log may also lie in logFolder, in which case it appears under both names.
        entries.push_back({"logs/chosen/" + fs::path(sources.chosenLog).filename().string(),
                           LogTail(sources.chosenLog)});
    }
    entries.push_back({"versions.txt", sources.versions});
    entries.push_back({"system.txt", sources.system});
    std::string settings;
    // A settings file that can't be read adds no entry at all, rather than an error text.
    if (!sources.gameSettingsFile.empty() &&
        platform::ReadWholeFile(sources.gameSettingsFile, settings)) {
        entries.push_back({"settings/config.ini", settings});
    }
    entries.push_back({"settings/program.txt", sources.programSettings});
    entries.push_back({"store-value-names.txt", Lines(sources.storeValueNames)});
    entries.push_back({"installation.txt", sources.installFolder.empty()
                                               ? std::string("(the installation was not found)\n")
                                               : ListInstallation(sources.installFolder)});
    for (BundleEntry& entry : entries) {
        // Masking comes last, so it covers every entry, including the settings and the
        // installation listing.
        entry.text = mask.Apply(entry.text);
    }
    return entries;
}

bool WriteSupportBundle(const std::vector<BundleEntry>& entries, const std::string& path,
                        std::string& why) {
    wxMemoryOutputStream memory;
    {
        wxZipOutputStream zip(memory);
        for (const BundleEntry& entry : entries) {
            if (!zip.PutNextEntry(wxString::FromUTF8(entry.name)) ||
                !zip.WriteAll(entry.text.data(), entry.text.size())) {
                why = "the archive could not be built";
                // One failed entry abandons the whole archive, and nothing is written to path.
                return false;
            }
        }
        if (!zip.Close()) {
            why = "the archive could not be built";
            return false;
        }
    }
    const wxStreamBuffer* buffer = memory.GetOutputStreamBuffer();
    // 0600 makes the file readable and writable by its owner only.
    return platform::WriteFileAtomically(path, buffer->GetBufferStart(),
                                         static_cast<std::size_t>(memory.GetLength()), 0600, &why);
}
