// The running program's own executable file.
#pragma once

#include "platform/path.h"

namespace platform {

// Where the running program's executable lies, links resolved; empty when the
// system doesn't say.
Path OwnProgramPath();

// A path that opens the running program's executable as it was started, even
// after the file at OwnProgramPath has been replaced (for its digest).
Path OwnProgramImage();

} // namespace platform
