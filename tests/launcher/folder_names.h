// The names a folder holds: for checking that an operation left nothing
// beside the folders it should (no temporary, no half-made copy).
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace sr_test {

inline std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

} // namespace sr_test
