// bench-save-archive [FILES [MIB [ROUNDS]]]: the launcher's save archive code
// beside the common tools, on a save folder of FILES files (default 200)
// holding MIB MiB in all (default 50), ROUNDS rounds (default 5).
//
//   pack    PackSaveFolder into memory          against  zip -r of the folder
//   unpack  UnpackSaveArchive of an archive     against  unzip of the same
//           already in memory, durable               archive, then an fsync of
//           before its swap                          each file it wrote
//
// Every step runs in a child process of its own, so its peak resident memory
// (ru_maxrss) is its own. The launcher's steps time their call alone (the
// archive is read from disk before the clock starts); the tools are timed
// from fork to exit. Each round runs the two sides of a pair back to back,
// in turns (launcher first in even rounds), after a sync, so both meet the
// same disk. Prints min / median / max of time and peak memory per step and
// of the per-round ratio launcher / tool.
// The files are half random bytes and half repeated text, so deflate has
// something to do and something to find.
#include "launcher/src/core/savedata/save_archive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs `body` in a child. `body` returns whether it succeeded and may set the
// time it measured itself; otherwise the time is the child's, fork to exit.
Figures InChild(const std::function<bool(double& ms)>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {};
    }
    std::fflush(nullptr);
    const double start = NowMs();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        double ms = -1;
        const bool ok = body(ms);
        (void)!::write(pipe[1], &ms, sizeof ms);
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipe[1]);
    Figures figures;
    int status = 0;
    rusage usage{};
    double own = -1;
    const bool told = child > 0 && ::read(pipe[0], &own, sizeof own) == sizeof own;
    ::close(pipe[0]);
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
        figures.ms = told && own >= 0 ? own : NowMs() - start;
        figures.peakMiB = usage.ru_maxrss / 1024.0;
        figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return figures;
}

// Becomes `program` with `args` in `folder`, so the child's figures are the
// tool's own (a shell in between would keep them to itself).
std::function<bool(double&)> Exec(const std::string& folder, std::vector<std::string> args) {
    return [folder, args](double&) mutable {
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

// The tool's side of a durable unpack: an fsync of each file below `folder`.
bool SyncEachFile(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fsync(fd) != 0) {
                return false;
            }
            ::close(fd);
        }
    }
    return true;
}

// Written in small pieces: a large block freed here would raise malloc's
// mmap threshold in the children, and the launcher's steps would then be
// measured with an allocator state that no launcher has.
void MakeFolder(const std::string& folder, int files, long long totalBytes) {
    std::mt19937 random(27);
    const long long each = totalBytes / files;
    char piece[4096];
    for (int i = 0; i < files; ++i) {
        const fs::path path =
            fs::path(folder) / ("sub" + std::to_string(i % 8)) /
            ((i % 10 == 0 ? "." : "") + std::string("slot") + std::to_string(i) + ".sav");
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        for (long long b = 0; b < each;) {
            const long long n = std::min<long long>(sizeof piece, each - b);
            for (long long k = 0; k < n; ++k, ++b) {
                piece[k] = b < each / 2 ? static_cast<char>(random()) : "stonereach save "[b % 16];
            }
            out.write(piece, n);
        }
    }
}

// This process's resident memory (VmRSS, MiB), where every child starts.
double OwnResidentMiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6) / 1024.0;
        }
    }
    return -1;
}

std::string ReadAll(const std::string& path) {
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    std::ifstream(path, std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Minimum, median and maximum of `values`, each `width` wide with `decimals`.
std::string Spread(std::vector<double> values, int width, int decimals) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    char line[96];
    std::snprintf(line, sizeof line, "%*.*f %*.*f %*.*f", width, decimals, values.front(), width,
                  decimals, median, width, decimals, values.back());
    return line;
}

struct Series {
    const char* name;
    std::vector<Figures> runs;
    bool Ok() const {
        return std::all_of(runs.begin(), runs.end(), [](const Figures& f) { return f.ok; });
    }
    std::vector<double> Of(double Figures::*field) const {
        std::vector<double> values;
        for (const Figures& f : runs) {
            values.push_back(f.*field);
        }
        return values;
    }
};

void PrintPair(const Series& ours, const Series& theirs) {
    for (const Series* s : {&ours, &theirs}) {
        std::printf("  %-30s %s ms   %s MiB%s\n", s->name,
                    Spread(s->Of(&Figures::ms), 8, 1).c_str(),
                    Spread(s->Of(&Figures::peakMiB), 6, 1).c_str(), s->Ok() ? "" : "  FAILED");
    }
    std::vector<double> time, memory;
    for (std::size_t i = 0; i < ours.runs.size(); ++i) {
        time.push_back(ours.runs[i].ms / theirs.runs[i].ms);
        memory.push_back(ours.runs[i].peakMiB / theirs.runs[i].peakMiB);
    }
    std::printf("  %-30s %s      %s\n", "  launcher / tool, per round", Spread(time, 8, 2).c_str(),
                Spread(memory, 6, 2).c_str());
}

} // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 200;
    const long long mib = argc > 2 ? std::atoll(argv[2]) : 50;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (files < 1 || mib < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [FILES [MIB [ROUNDS]]]\n", argv[0]);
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
    const double startMiB = OwnResidentMiB();

    Series pack{"pack (launcher)", {}}, zip{"zip -r", {}};
    Series unpack{"unpack (launcher, durable)", {}}, unzip{"unzip + fsync of each file", {}};
    std::vector<double> unzipAlone;
    auto packOnce = [&](double& ms) {
        wxMemoryBuffer bytes;
        std::string why;
        const double start = NowMs();
        const bool packed =
            PackSaveFolder(wxString::FromUTF8(save), bytes, why) == SaveArchiveResult::kOk;
        ms = NowMs() - start;
        std::ofstream(archive, std::ios::binary)
            .write(static_cast<const char*>(bytes.GetData()),
                   static_cast<std::streamsize>(bytes.GetDataLen()));
        return packed;
    };
    auto unpackOnce = [&](double& ms) {
        const std::string bytes = ReadAll(archive);
        std::string why;
        const double start = NowMs();
        const bool unpacked =
            UnpackSaveArchive(bytes.data(), bytes.size(), wxString::FromUTF8(root + "/unpacked"),
                              {std::uint64_t{1} << 32, 1000000}, why) == SaveArchiveResult::kOk;
        ms = NowMs() - start;
        return unpacked;
    };
    auto unzipOnce = [&]() {
        const Figures inflate =
            InChild(Exec(root, {"unzip", "-q", archive, "-d", root + "/unzipped"}));
        const Figures flush = InChild([&](double&) { return SyncEachFile(root + "/unzipped"); });
        unzipAlone.push_back(inflate.ms);
        return Figures{inflate.ms + flush.ms, std::max(inflate.peakMiB, flush.peakMiB),
                       inflate.ok && flush.ok};
    };
    // Between the steps: what the last ones left goes, and the disk settles.
    auto quiet = [&](bool beforePack) {
        if (beforePack) {
            fs::remove_all(root + "/zip.zip"); // zip -r would update an old one
        }
        fs::remove_all(root + "/unpacked");
        fs::remove_all(root + "/unzipped");
        ::sync();
    };
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        quiet(true);
        const auto zipOnce = Exec(save, {"zip", "-qr", root + "/zip.zip", "."});
        if (oursFirst) {
            pack.runs.push_back(InChild(packOnce));
            zip.runs.push_back(InChild(zipOnce));
        } else {
            zip.runs.push_back(InChild(zipOnce));
            pack.runs.push_back(InChild(packOnce));
        }
        quiet(false);
        if (oursFirst) {
            unpack.runs.push_back(InChild(unpackOnce));
            unzip.runs.push_back(unzipOnce());
        } else {
            unzip.runs.push_back(unzipOnce());
            unpack.runs.push_back(InChild(unpackOnce));
        }
    }

    std::printf("save folder: %d files, %lld MiB; %d rounds; archive: launcher %.1f MiB, "
                "zip %.1f MiB; each step forked at %.1f MiB resident\n",
                files, mib, rounds, fs::file_size(archive) / 1048576.0,
                fs::file_size(root + "/zip.zip") / 1048576.0, startMiB);
    std::printf("  %-30s %s      %s\n", "", "     min   median      max", "   min median    max");
    PrintPair(pack, zip);
    PrintPair(unpack, unzip);
    std::printf("  %-30s %s ms\n", "  of which unzip alone", Spread(unzipAlone, 8, 1).c_str());
    fs::remove_all(root);
    return pack.Ok() && zip.Ok() && unpack.Ok() && unzip.Ok() ? 0 : 1;
}
