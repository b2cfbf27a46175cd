// bench-save-snapshot [FOLDER [FILES [MIB]]]: takes save data snapshots of a
// folder of FILES files (default 200) holding MIB MiB in all (default 50),
// made under FOLDER (default a fresh folder in the working directory, so the
// file system under test is the one the bench runs on), and reports per run
// the wall time (ms) and the extra disk the snapshot took: blocks allocated
// after minus before (statvfs), beside the bytes the copy reports as cloned
// (shared copy-on-write) and as copied. Five snapshots in a row; then the
// "download" way, where the old folder is renamed in (no copy).
#include "launcher/src/core/savedata/save_snapshots.h"
#include "platform/folder_clone.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/statvfs.h>
#include <vector>
#include <wx/log.h>

namespace {

namespace fs = std::filesystem;

double UsedMiB(const std::string& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<double>(info.f_blocks - info.f_bfree) * info.f_frsize / (1024.0 * 1024.0);
}

void MakeFolder(const std::string& save, int files, double mib) {
    std::mt19937 random(42);
    const std::size_t each = static_cast<std::size_t>(mib * 1024 * 1024 / files);
    for (int i = 0; i < files; ++i) {
        const std::string sub = save + "/slot" + std::to_string(i % 10);
        fs::create_directories(sub);
        std::string data(each, '\0');
        for (char& c : data) {
            c = static_cast<char>(random());
        }
        std::ofstream(sub + "/s" + std::to_string(i) + ".sav", std::ios::binary) << data;
    }
}

} // namespace

int main(int argc, char** argv) {
    const wxLogNull quiet; // the snapshots' own status lines
    const std::string base = argc > 1 ? argv[1] : (fs::current_path() / "bench-snapshots").string();
    const int files = argc > 2 ? std::atoi(argv[2]) : 200;
    const double mib = argc > 3 ? std::atof(argv[3]) : 50;
    fs::remove_all(base);
    const std::string save = base + "/data/key/save";
    MakeFolder(save, files, mib);
    SaveSnapshots snapshots(base + "/state/key/save_snapshots", {10, std::uint64_t{1} << 40});
    std::printf("save folder: %d files, %.1f MiB, in %s\n", files, mib, base.c_str());
    std::printf("%-12s %10s %12s\n", "run", "ms", "extra MiB");
    bool ok = true;
    for (int run = 1; run <= 5; ++run) {
        const double before = UsedMiB(base);
        const auto start = std::chrono::steady_clock::now();
        std::string name, why;
        ok = snapshots.Take(save, "bench", name, why) && ok;
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("%-12s %10.1f %12.1f%s\n", ("take " + std::to_string(run)).c_str(), ms,
                    UsedMiB(base) - before, ok ? "" : ("  FAILED: " + why).c_str());
    }
    // The download's way: the folder it moved aside is renamed in.
    const std::string aside = save + ".old.bench0";
    fs::rename(save, aside);
    const double before = UsedMiB(base);
    const auto start = std::chrono::steady_clock::now();
    std::string name, why;
    ok = snapshots.Adopt(aside, "download", name, why) && ok;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-12s %10.1f %12.1f\n", "adopt", ms, UsedMiB(base) - before);
    // Whether this file system clones: one more copy, counted by the copier.
    platform::CloneCounts counts;
    ok = platform::CloneFolderTree(platform::Path(snapshots.Root()) / name,
                                   platform::Path(base) / "probe", why, &counts) &&
         ok;
    std::printf("clone support: %s (%.1f MiB cloned, %.1f MiB copied)\n",
                counts.clonedBytes > 0 ? "yes (FICLONE)" : "no (plain copy)",
                counts.clonedBytes / 1048576.0, counts.copiedBytes / 1048576.0);
    fs::remove_all(base);
    return ok ? 0 : 1;
}
