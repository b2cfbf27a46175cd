/*
 * Decides whether a reply to a resumed request can continue the partial file: any status but 206
 * counts as the whole file. A 206 is kept only when its strictly parsed Content-Range starts at
 * the requested offset and runs to the file's last byte.
 */
#include "updater/src/core/range_reply.h"

#include <cctype>
#include <cstdio>

namespace {

// "bytes FIRST-LAST/TOTAL", plain decimal numbers only.
bool ParseContentRange(const std::string& text, unsigned long long& first, unsigned long long& last,
                       unsigned long long& total) {
    std::size_t at = 0;
    const auto number = [&text, &at](unsigned long long& value) {
        const std::size_t from = at;
        value = 0;
        // At most 19 digits per number, so a value stays below 10^19 and can neither overflow 64
        // bits nor make last + 1 wrap below.
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
               at - from < 19) {
            value = value * 10 + static_cast<unsigned long long>(text[at] - '0');
            ++at;
        }
        return at > from;
    };
    const auto literal = [&text, &at](const char* word) {
        const std::string expected(word);
        if (text.compare(at, expected.size(), expected) != 0) {
            return false;
        }
        at += expected.size();
        return true;
    };
    return literal("bytes ") && number(first) && literal("-") && number(last) && literal("/") &&
           number(total) && at == text.size();
}

} // namespace

RangeAnswer JudgeRangeReply(unsigned long long from, int status, const std::string& contentRange,
                            unsigned long long length, unsigned long long& total) {
    if (status != 206) {
        total = length;
        return RangeAnswer::kWhole;
    }
    unsigned long long first = 0;
    unsigned long long last = 0;
    // A range that runs backwards ("bytes 8-2/3") would make the length that
    // is left wrap around.
    if (from == 0 || !ParseContentRange(contentRange, first, last, total) || first != from ||
        first > last || last + 1 != total || length != total - from) {
        return RangeAnswer::kRefused;
    }
    return RangeAnswer::kRest;
}
