// A small file system for the tests of a full disk: a tmpfs of a few pages
// mounted over a folder for the life of the object, in a mount namespace of
// the test process's own, so that nothing stays mounted should the test die.
// Mounting needs root (the tests run as root, in CI too); Mounted() says
// whether it worked and Why() why not.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <sched.h>
#include <string>
#include <sys/mount.h>

namespace sr_test {

class SmallDisk {
public:
    SmallDisk(const std::string& folder, std::size_t bytes) : folder_(folder) {
        std::filesystem::create_directories(folder);
        // Private to this process: the mount is never seen outside it.
        if (::unshare(CLONE_NEWNS) == 0) {
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ =
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!mounted_) {
            why_ = "mount tmpfs on " + folder + ": " + std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

// `size` bytes that don't deflate: an archive of them stays as large as the
// file it unpacks to, so it is the file, not the archive, that fills a disk.
inline std::string Incompressible(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

} // namespace sr_test
