// Random bytes from the system's source, fit for names that others must not
// guess (the game's service name).
#pragma once

#include <cstddef>

namespace platform {

// Fills `size` bytes at `bytes`; false when the system's source failed.
bool FillRandom(void* bytes, std::size_t size);

} // namespace platform
