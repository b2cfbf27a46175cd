// What the game peer says about its run: one line per step on standard output
// and, when asked, appended to a report file (flushed at once, so a test that
// polls the file sees each line as soon as it is written).
#pragma once

#include <cstdio>
#include <string>

namespace gamepeer {

class PeerReport {
public:
    explicit PeerReport(const std::string& path);
    ~PeerReport();
    PeerReport(const PeerReport&) = delete;
    PeerReport& operator=(const PeerReport&) = delete;

    // "gamepeer: <text>"
    void Line(const std::string& text);

private:
    std::FILE* m_file = nullptr;
};

} // namespace gamepeer
