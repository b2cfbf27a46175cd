// A private folder on a file system of its own with little room (tmpfs,
// mode 0700), for the writes that must meet a full disk. The tests run as
// root, which may mount; it is unmounted when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace sr_test {

class TinyFolder {
public:
    TinyFolder(std::string path, std::size_t bytes) : m_path(std::move(path)) {
        std::filesystem::create_directories(m_path);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TinyFolder() {
        if (m_mounted) {
            ::umount2(m_path.c_str(), MNT_DETACH);
        }
    }
    TinyFolder(const TinyFolder&) = delete;
    TinyFolder& operator=(const TinyFolder&) = delete;

    bool Mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

} // namespace sr_test
