/*
 * Each Line goes to standard output with the "gamepeer: " prefix and, when the report file opened,
 * to that file without it, both flushed at once.
 */
#include "tools/gamepeer/peer_report.h"

namespace gamepeer {

PeerReport::PeerReport(const std::string& path) {
    if (!path.empty()) {
        // Opened for appending, so earlier lines in the file are kept; if it cannot be opened,
        // only standard output gets the lines.
        m_file = std::fopen(path.c_str(), "a");
        if (!m_file) {
            std::fprintf(stderr, "gamepeer: cannot write the report %s\n", path.c_str());
        }
    }
}

PeerReport::~PeerReport() {
    if (m_file) {
        std::fclose(m_file);
    }
}

void PeerReport::Line(const std::string& text) {
    std::printf("gamepeer: %s\n", text.c_str());
    std::fflush(stdout);
    if (m_file) {
        std::fprintf(m_file, "%s\n", text.c_str());
        std::fflush(m_file);
    }
}

} // namespace gamepeer
