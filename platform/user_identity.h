// Who a process runs as, in the system's own numbering. The pipes and the
// conversation layer compare a peer's user with the one they accept; nothing
// looks into the number.
#pragma once

#include <cstdint>

namespace platform {

struct UserIdentity {
    // No user: what a closed connection reports.
    static constexpr std::uint64_t kNone = ~std::uint64_t{0};

    std::uint64_t value = kNone;

    friend bool operator==(UserIdentity a, UserIdentity b) { return a.value == b.value; }
    friend bool operator!=(UserIdentity a, UserIdentity b) { return a.value != b.value; }
};

// The user this process runs as (its effective user).
UserIdentity CurrentUser();

} // namespace platform
