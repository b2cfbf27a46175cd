/*
 * Checks and converts archive entry names. EntryNameFromParts joins path parts into a
 * '/'-separated ANSI name for packing. EntryPartsFromAnsi decodes a stored name and splits it back
 * into parts. Both apply IsSafeEntryNamePart to every part. RawEntryName reads the undecoded name
 * bytes from the ZIP local header at a given offset.
 */
#include "launcher/src/core/savedata/save_archive_names.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cstdint>

// Rejects any part that could step outside the folder or be read as a separator or drive: empty,
// ".", "..", any '/', '\\' or ':', control characters below 0x20, and DEL.
bool IsSafeEntryNamePart(const wxString& part) {
    if (part.empty() || part == "." || part == "..") {
        return false;
    }
    for (const wxUniChar c : part) {
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

SaveArchiveResult EntryNameFromParts(const std::vector<wxString>& parts, std::string& ansi,
                                     std::string& why) {
    // The name is joined first only so the messages can show it whole; for example, {"sub",
    // "a.dat"} gives "sub/a.dat".
    wxString joined;
    for (const wxString& part : parts) {
        joined += joined.empty() ? part : "/" + part;
    }
    for (const wxString& part : parts) {
        if (!IsSafeEntryNamePart(part)) {
            why = "\"" + std::string(joined.utf8_str()) + "\" can't be an archive entry name";
            return SaveArchiveResult::kUnsafeName;
        }
    }
    // An empty parts list yields an empty name, and that is reported as having no code-page form.
    if (parts.empty() || !platform::AnsiFromText(joined, ansi)) {
        why = "\"" + std::string(joined.utf8_str()) + "\" has no form in the ANSI code page";
        return SaveArchiveResult::kNameNotInCodePage;
    }
    return SaveArchiveResult::kOk;
}

SaveArchiveResult EntryPartsFromAnsi(const std::string& ansi, std::vector<wxString>& parts,
                                     bool& isFolder, std::string& why) {
    // Decoded first: in the code page a backslash byte can be the second byte
    // of a character, so the rules apply to characters, not bytes.
    wxString text;
    if (!platform::TextFromAnsi(ansi, text)) {
        why = "an entry name isn't valid in the ANSI code page";
        return SaveArchiveResult::kNameNotInCodePage;
    }
    const std::string shown = "\"" + std::string(text.utf8_str()) + "\"";
    // Only one trailing '/' is stripped. "sub/" gives the folder {"sub"}, while "sub//" keeps a
    // trailing '/' and fails on its empty last part.
    isFolder = !text.empty() && text.Last() == '/';
    if (isFolder) {
        text.RemoveLast();
    }
    parts.clear();
    if (text.empty() || text[0] == '/') {
        why = "entry " + shown + " is empty or absolute";
        return SaveArchiveResult::kUnsafeName;
    }
    wxString part;
    // The pass at i == length flushes the last part. An empty part between slashes, as in "a//b",
    // fails the whole name.
    for (std::size_t i = 0; i <= text.length(); ++i) {
        if (i < text.length() && text[i] != '/') {
            part += text[i];
            continue;
        }
        if (!IsSafeEntryNamePart(part)) {
            why = "entry " + shown + " has an unsafe part";
            return SaveArchiveResult::kUnsafeName;
        }
        parts.push_back(part);
        part.clear();
    }
    return SaveArchiveResult::kOk;
}

bool RawEntryName(const unsigned char* archive, std::size_t size, long long offset,
                  std::string& name) {
    constexpr std::size_t kLocalHeaderSize = 30;
    const unsigned char kLocalHeaderSignature[] = {0x50, 0x4b, 0x03, 0x04};
    // The check is done in unsigned 64-bit arithmetic so that offset plus header size can't wrap.
    // The name length is the little-endian field at bytes 26–27 of the fixed 30-byte header, and
    // the name itself follows the header.
    if (offset < 0 || static_cast<std::uint64_t>(offset) + kLocalHeaderSize > size) {
        return false;
    }
    const unsigned char* header = archive + offset;
    const std::size_t length = header[26] | std::size_t{header[27]} << 8;
    if (!std::equal(header, header + 4, kLocalHeaderSignature) ||
        static_cast<std::uint64_t>(offset) + kLocalHeaderSize + length > size) {
        return false;
    }
    name.assign(reinterpret_cast<const char*>(header + kLocalHeaderSize), length);
    return true;
}
