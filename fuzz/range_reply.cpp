// The answer to a resumed patch request: its status, "Content-Range" and
// announced length, judged against the byte the request asked from.
// Checked, against a reading of "Content-Range" of its own (a regular
// expression):
// - the rest of the file is taken only from a 206 whose range starts at the
//   asked byte, ends at the file's last byte and whose length is exactly what
//   is left; every other 206 is refused; any other status restarts;
// - a well-formed answer built from the input is taken, with its total.
#include "updater/src/core/range_reply.h"
#include "fuzz/fuzz_support.h"

#include <cstring>
#include <regex>
#include <string>

using sr_fuzz::Require;

namespace {

unsigned long long Number(const std::string& input, std::size_t at) {
    unsigned long long value = 0;
    if (input.size() >= at + 8) {
        std::memcpy(&value, input.data() + at, 8);
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = sr_fuzz::Bytes(data, size);
    const unsigned long long from = Number(input, 0);
    const unsigned long long length = Number(input, 8);
    const int status = input.size() > 16 && input[16] % 3 != 0 ? 206 : 200;
    const std::string range = input.size() > 17 ? input.substr(17) : std::string();

    unsigned long long total = 0;
    const RangeAnswer answer = JudgeRangeReply(from, status, range, length, total);
    if (status != 206) {
        Require(answer == RangeAnswer::kWhole && total == length, "a whole reply restarts");
    } else {
        static const std::regex kRange("bytes ([0-9]{1,19})-([0-9]{1,19})/([0-9]{1,19})");
        std::smatch match;
        bool fits = false;
        if (from != 0 && std::regex_match(range, match, kRange)) {
            const unsigned long long first = std::stoull(match[1]);
            const unsigned long long last = std::stoull(match[2]);
            const unsigned long long fileSize = std::stoull(match[3]);
            fits =
                first == from && first <= last && last + 1 == fileSize && length == fileSize - from;
            if (fits) {
                Require(answer == RangeAnswer::kRest && total == fileSize, "the rest is taken");
            }
        }
        if (!fits) {
            Require(answer == RangeAnswer::kRefused, "a partial reply that doesn't fit is refused");
        }
    }

    // The answer a good server gives to the same request.
    if (from != 0 && from < 9'000'000'000'000'000'000ULL) {
        const unsigned long long whole = from + 1 + length % 1'000'000;
        const std::string good = "bytes " + std::to_string(from) + "-" + std::to_string(whole - 1) +
                                 "/" + std::to_string(whole);
        Require(JudgeRangeReply(from, 206, good, whole - from, total) == RangeAnswer::kRest &&
                    total == whole,
                "a good partial reply is taken");
    }
    return 0;
}
