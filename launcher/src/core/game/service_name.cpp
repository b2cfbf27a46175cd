#include "launcher/src/core/game/service_name.h"

#include <cerrno>
#include <sys/random.h>

wxString ServiceNameFromBytes(const std::array<std::uint8_t, 16>& bytes) {
    wxString name;
    for (const std::uint8_t byte : bytes) {
        name += wxString::Format("%x", static_cast<unsigned>(byte));
    }
    return name;
}

wxString MakeServiceName() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return wxString();
        }
        filled += static_cast<std::size_t>(got);
    }
    return ServiceNameFromBytes(bytes);
}
