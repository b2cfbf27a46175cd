// How much room a file system has left for this user.
#pragma once

#include "platform/path.h"

#include <cstdint>

namespace platform {

// The bytes that this user may still write on the file system holding
// `folder`; false when it can't be asked.
bool FreeSpace(const Path& folder, std::uint64_t& bytes);

} // namespace platform
