// What a reply to a resumed patch request means. The request asked for the
// bytes from `from` on (0: it asked for no range); the server may send them
// (206, whose "Content-Range" and length must fit exactly), or the whole file
// again (200).
#pragma once

#include <string>

enum class RangeAnswer {
    kWhole,   // the whole file from its first byte: start again
    kRest,    // the bytes from `from` to the end of a file of `total` bytes
    kRefused, // a partial reply that doesn't fit what was asked
};

// `status` and `contentRange` of the head, `length` its announced length.
// `total` is the whole file's size for kWhole and kRest.
RangeAnswer JudgeRangeReply(unsigned long long from, int status, const std::string& contentRange,
                            unsigned long long length, unsigned long long& total);
