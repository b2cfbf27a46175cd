#include "launcher/src/core/game/hash_bytes.h"

namespace {

constexpr std::uint32_t kOffsetBasis = 0x811C9DC5u;
constexpr std::uint32_t kPrime = 0x01000193u;

} // namespace

std::uint32_t HashBytes(std::string_view word) {
    const std::size_t end = word.find('\0');
    if (end != std::string_view::npos) {
        word = word.substr(0, end);
    }
    if (word.empty()) {
        return 0;
    }
    std::uint32_t hash = kOffsetBasis;
    for (const char c : word) {
        // Through signed char and int32 so that the widening sign-extends
        // whatever the signedness of plain char on the target.
        const auto extended = static_cast<std::int32_t>(static_cast<signed char>(c));
        hash = (hash * kPrime) ^ static_cast<std::uint32_t>(extended);
    }
    return hash;
}
