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
// the following line starts.
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

Line LineAt(const std::string& text, std::size_t begin) {
    std::size_t end = text.find('\n', begin);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) {
        end = text.size();
    }
    if (end > begin && text[end - 1] == '\r') {
        --end;
    }
    return {begin, end, next};
}

} // namespace

IniDocument::IniDocument() : ini_(/*isUtf8=*/true, /*multiKey=*/true, /*multiLine=*/false) {}

bool IniDocument::Parse(std::string text) {
    text_ = std::move(text);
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
    // New lines end as the file's first line does.
    const Line first = LineAt(text_, 0);
    const std::string eol = first.end < text_.size() && text_[first.end] == '\r' ? "\r\n" : "\n";
    std::size_t position = text_.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    bool inSection = false;
    std::size_t insertAt = std::string::npos; // after the first matching section's last key
    bool insertBound = false;                 // that section has ended
    while (position < text_.size()) {
        const Line line = LineAt(text_, position);
        position = line.next;
        const std::string content = Trim(text_, line.begin, line.end);
        if (content.empty() || content[0] == ';' || content[0] == '#') {
            continue;
        }
        if (content[0] == '[') {
            const std::size_t close = content.find(']');
            inSection = close != std::string::npos && SameName(Trim(content, 1, close), section);
            if (insertAt != std::string::npos) {
                insertBound = true;
            }
            if (inSection && insertAt == std::string::npos) {
                insertAt = line.next;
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
            return;
        }
        if (!insertBound) {
            insertAt = line.next;
        }
    }
    std::string added = key + "=" + value + eol;
    if (insertAt == std::string::npos) {
        added = "[" + section + "]" + eol + added;
        insertAt = text_.size();
    }
    if (insertAt > 0 && text_[insertAt - 1] != '\n') {
        added = eol + added; // the last line had no line end
    }
    text_.insert(insertAt, added);
}

} // namespace sr
