// Every setting of the build in one place: the service address, the maker's
// site, the fixed salt and pass phrases, and the timing constants. The defaults
// are the shipped values; a few can be overridden from the environment for
// tests, the demo and deployments (see the README).
#pragma once

#include <cstdint>
#include <string>

namespace sr {

// Timing constants in milliseconds unless the name says otherwise. Tests shorten
// them by writing to Settings::Mutable().timings before they start a worker;
// tests that run the programs shorten the game link's four (pipeWaitMs,
// checkPeriodMs, closeDelayMs, silenceSeconds) through the environment
// variable STONEREACH_TEST_TIMINGS, e.g. "checkPeriodMs=1500,closeDelayMs=200".
struct Timings {
    int workerMinimumMs = 3000; // a network worker never reports sooner
    int pipeWaitMs = 5000;      // each wait of the pipe hand-shake
    int checkPeriodMs = 300000; // period of the game's liveness check
    int closeDelayMs = 1000;    // close after the game's conversation ends
    int silenceSeconds = 10;    // longest silence of a peer (each socket wait, libcurl's connect)
    int requestDeadlineSeconds = 30; // longest time one request may take as a whole
    int pollGameMs = 16;
    int pollDownloadMs = 32;
    int pollWaitMs = 200; // owners pulse their wait dialogs this often
    // A patch download fails once it has received less than
    // Settings::minPatchBytesPerSecond on average over this many seconds.
    int patchRateWindowSeconds = 60;
};

struct Settings {
    // Web service. The plain transport uses httpPort, the secure one httpsPort.
    std::string serviceHost = "localhost";
    int httpPort = 80;
    int httpsPort = 443;

    // The largest patch the updater downloads; a reply that announces more is
    // refused before a byte of it is stored.
    unsigned long long maxPatchBytes = 4ULL << 30;
    // The slowest a patch transfer may be, averaged over
    // timings.patchRateWindowSeconds: a server that trickles bytes just often
    // enough to beat the silence can't hold a download for ever.
    unsigned minPatchBytesPerSecond = 1024;

    // Opened by the logo of the main window.
    std::string makerSiteUrl = "https://www.hollowpeak.example/";

    // Text encoding of narrow texts shared with the game and the service.
    std::string ansiCodePage = "CP932";

    // Vendor and product folder below the per-user special folders ('/'-separated).
    std::string appFolder = "Hollowpeak/Stonereach";

    // Fixed salt of both key derivations of the cipher helpers.
    std::string cipherSalt = "mirobelu";

    // Registry pass phrase: prefix (4 bytes, ANSI) + computer name + suffix
    // (3 Japanese characters, 6 bytes of CP932). Shared with the updater.
    std::string registryPassPrefix = "Srk#";
    std::string registryPassSuffix = "\x90\xce\x8a\x43\x92\x4a"; // 石海谷 in CP932

    // Pass phrase of the remembered password: 雪月花鳥 in CP932 (8 bytes).
    std::string passwordPassPhrase = "\x90\xe1\x8c\x8e\x89\xd4\x92\xb9";

    // Pass phrase of the game results file: ヒヨドリノハネカザ！ in CP932 (20 bytes).
    std::string gameStatusPassPhrase =
        "\x83\x71\x83\x88\x83\x68\x83\x8a\x83\x6d\x83\x6e\x83\x6c\x83\x4a\x83\x55\x81\x49";

    // Pass phrase of the game's word dictionary "data/default/testword.bin";
    // must match the game's file (8 ASCII bytes).
    std::string testWordPassPhrase = "quisbode";

    // The stand-ins receive these through ConfigurePlatform (common/platform_setup.h).
    // Empty means the stand-in's default location (see platform/registry.h).
    std::string registryDir;
    // Empty means the default runtime folder (see platform/runtime_dir.h).
    std::string runtimeDir;
    // Opt-in diagnostic log file of status-level lines; empty means none.
    std::string logPath;

    // Caps of a downloaded save data archive, counted while it is unpacked (the
    // sizes its headers claim are not trusted): the bytes of all its files
    // together, and its entries (files and folders).
    std::uint64_t saveArchiveMaxBytes = std::uint64_t{1} << 30;
    std::uint32_t saveArchiveMaxEntries = 100000;
    // Cap of the disk that the kept copies of one user's save folder (taken
    // before each operation that replaces or deletes it) may take together;
    // the oldest go first. Counted as file sizes, clones included.
    std::uint64_t saveSnapshotMaxBytes = std::uint64_t{2} << 30;

    Timings timings;

    // "http://host[:port]/products/27/notice"; the port only when not 80.
    std::string NoticeUrl() const;
    // "http://host[:port]" and "https://host[:port]" without a trailing slash.
    std::string PlainBaseUrl() const;
    std::string SecureBaseUrl() const;

    // The process-wide settings, built from the defaults and the environment on
    // first use.
    static const Settings& Get();
    // For tests and the set-up code of the programs, before any worker runs.
    static Settings& Mutable();
    // Defaults with the environment applied, without touching the process-wide copy.
    static Settings FromEnvironment();
    // Re-reads the environment into the process-wide copy (tests change it per test).
    static void Reload();
};

} // namespace sr
