// The POSIX back end's door to a File's descriptor: adopting one that a
// system call opened, and handing it to a system call that needs it.
#pragma once

#include "platform/file.h"

namespace platform {

class FileAccess {
public:
    static File Adopt(int fd) { return File(fd); }
    static int Handle(const File& file) { return file.m_handle; }
};

} // namespace platform
