// Whether this process may write somewhere, asked before work that would
// otherwise fail half-way (an update of the installation). The answer is the
// system's for this process's own user and groups; it may change at any time
// afterwards, so it decides a route, never replaces the writes' own checks.
#pragma once

#include "platform/path.h"

namespace platform {

// Whether this process may create and replace entries of `folder`.
bool MayWriteIn(const Path& folder);

// The same for `folder` when it exists; while it is missing, whether it could
// be created: the nearest folder above it that exists decides.
bool MayWriteInOrCreate(const Path& folder);

} // namespace platform
