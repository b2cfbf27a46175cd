/*
 * Walks the folder recursively, keeps every non-folder entry and every link as a relative path,
 * and sorts the paths. It then writes one line for each of up to maxFiles of them.
 */
#include "launcher/src/core/support/install_listing.h"

#include "common/crypt/crypt.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::string ListInstallation(const std::string& folder, std::size_t maxFiles) {
    std::vector<fs::path> files;
    std::error_code error;
    // Never follows a linked folder: it may lead anywhere on the disk.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                          error);
    // The first error stops the walk; the paths collected so far are still listed, under a note
    // that heads the output.
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        std::error_code ignored;
        // Ordinary folders are skipped. A link to a folder counts as a file, so it is listed as a
        // link and never entered.
        if (!walk->is_directory(ignored) || walk->is_symlink(ignored)) {
            files.push_back(walk->path().lexically_relative(folder));
        }
    }
    // Sorting makes two listings comparable line by line.
    std::sort(files.begin(), files.end());
    std::string out;
    if (error) {
        out += "(the walk stopped early: " + error.message() + ")\n";
    }
    // With 3500 files and maxFiles 3000, 3000 lines are written, followed by "(500 more files not
    // listed)".
    const std::size_t listed = std::min(files.size(), maxFiles);
    for (std::size_t i = 0; i < listed; ++i) {
        const fs::path full = fs::path(folder) / files[i];
        std::error_code failed;
        if (fs::is_symlink(full, failed)) {
            out += "link - " + files[i].string() + " -> " + fs::read_symlink(full, failed).string();
        } else {
            const std::uintmax_t size = fs::file_size(full, failed);
            wxString md5;
            CalcFileMD5(wxString::FromUTF8(full.string()), md5);
            // When the size can't be read it shows as "?"; when no digest was produced it shows as
            // "-".
            out += (failed ? std::string("?") : std::to_string(size)) + " " +
                   (md5.empty() ? std::string("-") : md5.utf8_string()) + " " + files[i].string();
        }
        out += '\n';
    }
    if (files.size() > listed) {
        out += "(" + std::to_string(files.size() - listed) + " more files not listed)\n";
    }
    return out;
}
