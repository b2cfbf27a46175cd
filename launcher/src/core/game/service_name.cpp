/*
 * Turns 16 random bytes into a service name, each byte as unpadded lower-case hex; a failed random
 * fill gives an empty name.
 */
#include "launcher/src/core/game/service_name.h"

#include "platform/random.h"

wxString ServiceNameFromBytes(const std::array<std::uint8_t, 16>& bytes) {
    wxString name;
    for (const std::uint8_t byte : bytes) {
        // For example, 0x0a gives "a" and 0xff gives "ff".
        name += wxString::Format("%x", static_cast<unsigned>(byte));
    }
    return name;
}

wxString MakeServiceName() {
    std::array<std::uint8_t, 16> bytes{};
    if (!platform::FillRandom(bytes.data(), bytes.size())) {
        return wxString();
    }
    return ServiceNameFromBytes(bytes);
}
