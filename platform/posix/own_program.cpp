#include "platform/own_program.h"

#include <system_error>

namespace platform {

namespace {

// The kernel's link to the image this process runs.
const char kOwnImage[] = "/proc/self/exe";

} // namespace

Path OwnProgramPath() {
    std::error_code ignored;
    return std::filesystem::read_symlink(kOwnImage, ignored);
}

Path OwnProgramImage() {
    return kOwnImage;
}

} // namespace platform
