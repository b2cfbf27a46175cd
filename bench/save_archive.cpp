// bench-save-archive [FILES [MIB]]: packs and unpacks a save folder of FILES
// files (default 200) holding MIB MiB in all (default 50) with the launcher's
// archive code, beside `zip -r` and `unzip` of the same folder in the same run.
// Each of the four runs in a child process of its own, so its figures are its
// own: wall time (ms) and peak resident memory (ru_maxrss of the child, MiB).
// The files are half random bytes and half repeated text, so deflate has
// something to do and something to find.
#include "launcher/src/core/savedata/save_archive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Figures {
    double ms = -1;
    double peakMiB = -1;
    bool ok = false;
};

// Runs `body` in a child; its exit status is whether it succeeded.
Figures InChild(const std::function<bool()>& body) {
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body() ? 0 : 1);
    }
    Figures figures;
    int status = 0;
    rusage usage{};
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
        figures.ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        figures.peakMiB = usage.ru_maxrss / 1024.0;
        figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return figures;
}

// Becomes `program` with `args` in `folder`, so the child's figures are the
// tool's own (a shell in between would keep them to itself).
std::function<bool()> Exec(const std::string& folder, std::vector<std::string> args) {
    return [folder, args]() mutable {
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (::chdir(folder.c_str()) == 0) {
            ::execvp(argv[0], argv.data());
        }
        return false;
    };
}

void Print(const char* what, const Figures& figures) {
    std::printf("%-28s %10.1f ms %10.1f MiB peak%s\n", what, figures.ms, figures.peakMiB,
                figures.ok ? "" : "  FAILED");
}

void MakeFolder(const std::string& folder, int files, long long totalBytes) {
    std::mt19937 random(27);
    const long long each = totalBytes / files;
    for (int i = 0; i < files; ++i) {
        const fs::path path =
            fs::path(folder) / ("sub" + std::to_string(i % 8)) /
            ((i % 10 == 0 ? "." : "") + std::string("slot") + std::to_string(i) + ".sav");
        fs::create_directories(path.parent_path());
        std::string bytes(static_cast<std::size_t>(each), '\0');
        for (long long b = 0; b < each; ++b) {
            bytes[static_cast<std::size_t>(b)] =
                b < each / 2 ? static_cast<char>(random()) : "stonereach save "[b % 16];
        }
        std::ofstream(path, std::ios::binary).write(bytes.data(), each);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 200;
    const long long mib = argc > 2 ? std::atoll(argv[2]) : 50;
    if (files < 1 || mib < 1) {
        std::fprintf(stderr, "usage: %s [FILES [MIB]]\n", argv[0]);
        return 2;
    }
    char pattern[] = "/tmp/bench-save-XXXXXX";
    if (!::mkdtemp(pattern)) {
        return 1;
    }
    const std::string root = pattern;
    const std::string save = root + "/save";
    const std::string archive = root + "/save.zip";
    MakeFolder(save, files, mib << 20);
    std::printf("save folder: %d files, %lld MiB\n", files, mib);

    const Figures pack = InChild([&] {
        wxMemoryBuffer bytes;
        std::string why;
        if (PackSaveFolder(wxString::FromUTF8(save), bytes, why) != SaveArchiveResult::kOk) {
            return false;
        }
        std::ofstream(archive, std::ios::binary)
            .write(static_cast<const char*>(bytes.GetData()),
                   static_cast<std::streamsize>(bytes.GetDataLen()));
        return true;
    });
    const Figures unpack = InChild([&] {
        std::ifstream in(archive, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::string why;
        return UnpackSaveArchive(bytes.data(), bytes.size(), wxString::FromUTF8(root + "/unpacked"),
                                 {std::uint64_t{1} << 30, 100000}, why) == SaveArchiveResult::kOk;
    });
    const Figures zip = InChild(Exec(save, {"zip", "-qr", root + "/zip.zip", "."}));
    const Figures unzip =
        InChild(Exec(root, {"unzip", "-q", root + "/zip.zip", "-d", root + "/unzipped"}));

    Print("pack (launcher)", pack);
    Print("zip -r", zip);
    Print("unpack (launcher, synced)", unpack);
    Print("unzip", unzip);
    std::printf("archive: launcher %.1f MiB, zip %.1f MiB\n", fs::file_size(archive) / 1048576.0,
                fs::file_size(root + "/zip.zip") / 1048576.0);
    fs::remove_all(root);
    return pack.ok && unpack.ok && zip.ok && unzip.ok ? 0 : 1;
}
