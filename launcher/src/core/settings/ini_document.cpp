#include "launcher/src/core/settings/ini_document.h"

#include <cstddef>

namespace sr {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string Trim(const std::string& text, std::size_t begin, std::size_t end) {
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One line of the text: [begin, end) without its line end; `next` is where
// the following line starts. Lines end as the reader ends them: at LF, CR or
// CRLF, and the text ends at `limit` (see ReaderEnd).
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

Line LineAt(const std::string& text, std::size_t begin, std::size_t limit) {
    std::size_t end = begin;
    while (end < limit && text[end] != '\n' && text[end] != '\r') {
        ++end;
    }
    std::size_t next = end;
    if (next < limit && text[next] == '\r') {
        ++next;
    }
    if (next < limit && text[next] == '\n') {
        ++next; // LF, or the LF of CRLF
    }
    return {begin, end, next};
}

// Where the reader stops: SimpleIni reads a NUL byte as the end of the text,
// so nothing after one is seen, nor may an edit go there.
std::size_t ReaderEnd(const std::string& text) {
    const std::size_t nul = text.find('\0');
    return nul == std::string::npos ? text.size() : nul;
}

// The line end of new lines: the one the file's first line has.
std::string LineEndOf(const std::string& text) {
    const Line first = LineAt(text, 0, ReaderEnd(text));
    const std::string end = text.substr(first.end, first.next - first.end);
    return end.empty() ? std::string("\n") : end;
}

} // namespace

IniDocument::IniDocument() : ini_(/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false) {}

bool IniDocument::Parse(std::string text) {
    text_ = std::move(text);
    consistent_ = true;
    ini_.Reset();
    return ini_.LoadData(text_.data(), text_.size()) >= 0;
}

std::optional<std::string> IniDocument::Find(const char* section, const char* key) const {
    const char* value = ini_.GetValue(section, key, nullptr);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

void IniDocument::Set(const std::string& section, const std::string& key,
                      const std::string& value) {
    // Replaces every value of a repeated key in the lookup, so that Find sees
    // the new value first, as a reader of the new text would.
    ini_.SetValue(section.c_str(), key.c_str(), value.c_str(), nullptr, /*forceReplace=*/true);
    const std::string eol = LineEndOf(text_);
    const std::size_t limit = ReaderEnd(text_);
    std::size_t position = text_.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    bool inSection = false;
    std::size_t insertAt = std::string::npos; // after the first matching section's last key
    bool insertBound = false;                 // that section has ended
    while (position < limit) {
        const Line line = LineAt(text_, position, limit);
        position = line.next;
        const std::string content = Trim(text_, line.begin, line.end);
        if (content.empty() || content[0] == ';' || content[0] == '#') {
            continue;
        }
        if (content[0] == '[') {
            // The reader skips blanks and line ends after '[', so a name may
            // start on a later line, and ends at ']' or at that line's end.
            // A name with no ']' starts a section no name matches: the keys
            // that follow it, up to the next section, belong to none we set.
            std::size_t name = text_.find('[', line.begin) + 1;
            while (name < limit && (IsBlank(text_[name]) || text_[name] == '\n')) {
                ++name;
            }
            const Line nameLine = LineAt(text_, name, limit);
            position = nameLine.next;
            const std::size_t close = text_.find(']', name);
            inSection = close < nameLine.end && SameName(Trim(text_, name, close), section);
            if (insertAt != std::string::npos) {
                insertBound = true;
            }
            if (inSection && insertAt == std::string::npos) {
                insertAt = nameLine.next;
            }
            continue;
        }
        const std::size_t equals = text_.find('=', line.begin);
        if (!inSection || equals >= line.end) {
            continue;
        }
        if (SameName(Trim(text_, line.begin, equals), key)) {
            std::size_t valueBegin = equals + 1;
            while (valueBegin < line.end && IsBlank(text_[valueBegin])) {
                ++valueBegin;
            }
            text_.replace(valueBegin, line.end - valueBegin, value);
            CheckReadBack(section, key, value);
            return;
        }
        if (!insertBound) {
            insertAt = line.next;
        }
    }
    std::string added = key + "=" + value + eol;
    if (insertAt == std::string::npos) {
        added = "[" + section + "]" + eol + added;
        insertAt = limit;
    }
    if (insertAt > 0 && text_[insertAt - 1] != '\n' && text_[insertAt - 1] != '\r') {
        added = eol + added; // the last line had no line end
    }
    text_.insert(insertAt, added);
    CheckReadBack(section, key, value);
}

void IniDocument::CheckReadBack(const std::string& section, const std::string& key,
                                const std::string& value) {
    CSimpleIniA reader(/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false);
    const char* read = reader.LoadData(text_.data(), text_.size()) >= 0
                           ? reader.GetValue(section.c_str(), key.c_str(), nullptr)
                           : nullptr;
    // The reader trims a value's surrounding blanks.
    if (read == nullptr || std::string(read) != Trim(value, 0, value.size())) {
        consistent_ = false;
    }
}

} // namespace sr
