/*
 * Takes the effective user id, widened to 64 bits, as the identity.
 */
#include "platform/user_identity.h"

#include <unistd.h>

namespace platform {

UserIdentity CurrentUser() {
    return UserIdentity{static_cast<std::uint64_t>(::geteuid())};
}

} // namespace platform
