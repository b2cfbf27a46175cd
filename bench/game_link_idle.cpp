// bench-game-link-idle: the launcher's CPU time while it serves a connected
// game that says nothing, for bench/game_link_idle.sh (which prepares the
// installation, the private home and the virtual display).
//
//   bench-game-link-idle LAUNCHER PEER-REPORT SECONDS
//
// Run in the installation folder, whose game is the game peer started with
// "--stay --report=PEER-REPORT" (GAMEPEER_OPTIONS). Writes "LastSignInUser"
// and "SkipUpdate" to the per-user store, starts the launcher (offline: the
// environment points it at closed ports), closes the sign-in dialog, presses
// "ゲーム開始" and waits until the peer reports its advise loop. Then it reads
// the launcher's utime+stime (/proc/PID/stat) at the start and the end of
// SECONDS and prints the CPU seconds per minute, e.g. "0.012 s CPU per
// minute (0.006 s over 30 s)". It ends the launcher and the peer. The check
// period is the launcher's real one, so no check word falls in a short run.
//
// Exit status: 0 with the figure; 1 when a step failed (said on standard
// error); 2 on a usage error.
#include "bench/child_start.h"
#include "common/platform_setup.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "tests/e2e/x_windows.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WaitUntil(const char* what, const std::function<bool()>& done, int seconds = 30) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::fprintf(stderr, "bench-game-link-idle: timed out waiting for %s\n", what);
    return false;
}

// The id of a mapped window whose title matches the pattern; empty if none.
std::string WindowId(const std::string& pattern) {
    const std::vector<std::string> ids = sr_e2e::VisibleWindows(pattern);
    return ids.empty() ? std::string() : ids.front();
}

// utime + stime of a process in clock ticks; -1 when unknown.
long long CpuTicks(pid_t pid) {
    const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    // After the name: state (field 3) ... utime (14), stime (15).
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long utime = -1;
    long long stime = -1;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) {
            utime = std::atoll(field.c_str());
        } else if (number == 15) {
            stime = std::atoll(field.c_str());
        }
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// The peer's process id from its report's first line; 0 when not there.
pid_t PeerPid(const std::string& report) {
    const std::string key = "started, process ";
    const std::size_t at = report.find(key);
    return at == std::string::npos ? 0 : std::atoi(report.c_str() + at + key.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::atoi(argv[3]) <= 0) {
        std::fprintf(stderr, "usage: bench-game-link-idle LAUNCHER PEER-REPORT SECONDS\n");
        return 2;
    }
    const std::string reportPath = argv[2];
    const int seconds = std::atoi(argv[3]);
    wxInitializer toolkit; // the store's cipher logs through the toolkit
    sr::ConfigurePlatform(sr::Settings::Get());
    WriteRegValue("LastSignInUser", "bench");
    WriteRegValue("SkipUpdate", "SkipUpdate");

    char* launcherArgv[] = {argv[1], nullptr};
    sr_bench::StartedChild launcher;
    if (!sr_bench::StartChild(launcherArgv, -1, launcher)) {
        return 1;
    }
    std::string dialog;
    std::string main;
    const bool started =
        WaitUntil("the sign-in dialog",
                  [&] { return !(dialog = WindowId("^サインイン$")).empty(); }) &&
        sr_e2e::CloseWindow(dialog) &&
        WaitUntil("the main window", [&] { return !(main = WindowId("オフライン")).empty(); }) &&
        sr_e2e::PressKeys(main, {"Return"}) && WaitUntil("the game's advise loop", [&] {
            return ReadAll(reportPath).find("advise loop started") != std::string::npos;
        });
    if (!started) {
        sr_bench::KillChild(launcher.pid);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the start's own work settles

    const long long before = CpuTicks(launcher.pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = CpuTicks(launcher.pid);
    const std::string report = ReadAll(reportPath);
    const bool stillConnected = report.find("conversation ended") == std::string::npos &&
                                report.find("the launcher ended") == std::string::npos;
    sr_bench::KillChild(launcher.pid);
    if (const pid_t peer = PeerPid(report)) {
        ::kill(peer, SIGTERM);
    }
    if (before < 0 || after < 0 || !stillConnected) {
        std::fprintf(stderr,
                     "bench-game-link-idle: the launcher or the conversation ended early\n");
        return 1;
    }
    const double cpu = static_cast<double>(after - before) / ::sysconf(_SC_CLK_TCK);
    std::printf("%.3f s CPU per minute (%.3f s over %d s)\n", cpu * 60.0 / seconds, cpu, seconds);
    return 0;
}
