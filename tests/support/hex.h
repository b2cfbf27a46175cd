// Bytes as lower-case hex, so that tests can spell out expected bytes and print
// readable failure messages.
#pragma once

#include <string>

namespace sr_test {

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace sr_test
