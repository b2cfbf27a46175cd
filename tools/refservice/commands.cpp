/*
 * Dispatches a refservice command line: RunCommand looks up args[1] in a fixed table that gives
 * each sub-command its value options, flags, repeatable options, required options and function,
 * parses the remaining words with CommandLine, checks the required ones and runs the function.
 * Init and Serve live here; the store-filling commands come from admin_commands. Serve parses its
 * numbers, opens the store, blocks the stop signals before starting the server threads, prints the
 * ports and waits for SIGINT or SIGTERM before stopping.
 */
#include "tools/refservice/commands.h"

#include "tools/refservice/admin_commands.h"
#include "tools/refservice/data_folder.h"
#include "tools/refservice/endpoints.h"
#include "tools/refservice/ref_server.h"
#include "tools/refservice/service_store.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>

namespace refservice {
namespace {

const char kUsage[] =
    "usage:\n"
    "  refservice init --data DIR [--host NAME]...\n"
    "  refservice serve --data DIR --http-port N --https-port N [--bind ADDRESS]\n"
    "                   [--session-seconds N] [--patch-bytes-per-second N]\n"
    "                   [--cut-patch-at-percent N]\n"
    "                   [--version-delay-ms N]\n"
    "  refservice add-account --data DIR --email E --user NAME\n"
    "                   (--password-stdin | --password-file FILE)\n"
    "  refservice put-save --data DIR --user NAME --product 27|5|7 [--slot N] --file ARCHIVE\n"
    "                   [--reg-key KEYS]\n"
    "  refservice add-patch --data DIR --from-md5 MD5 --file PATCH --version V\n"
    "                   [--to-md5 MD5] [--url URL]... [--sign-key PRIVATE.pem]\n"
    "  refservice add-executable --data DIR (--md5 MD5 | --file EXE) --version V\n"
    "  refservice set-notice --data DIR --file HTML\n"
    "Ports may be 0 for any free port; serve prints the ports it listens on.\n";

// Whole decimal number in [low, high].
bool ParseNumber(const std::string& text, long long low, long long high, long long& out) {
    // Digits only, so no sign; at most 12 digits keeps stoll within range, e.g. "65536" is parsed
    // and then fails the range.
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    out = std::stoll(text);
    return out >= low && out <= high;
}

// A slowing option's value when the command line doesn't give one: the tests
// that start the service through a fixed command line slow it down through
// the environment.
std::string FromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    // An unset or empty variable gives "0", which passes every range that starts at 0.
    return value != nullptr && *value != '\0' ? value : "0";
}

int Init(const CommandLine& args, std::istream&, std::ostream& out, std::ostream& err) {
    const DataFolder folder(args.Value("data"));
    std::string error;
    if (!folder.Init(args.Values("host"), error)) {
        err << "refservice init: " << error << "\n";
        return kExitFailed;
    }
    err << "refservice init: data folder ready: " << folder.Root() << "\n";
    // The CA path goes to standard output alone, so a caller can capture it; the status line goes
    // to standard error.
    out << folder.CaPath() << "\n";
    return kExitOk;
}

int Serve(const CommandLine& args, std::istream&, std::ostream& out, std::ostream& err) {
    const DataFolder folder(args.Value("data"));
    if (!folder.IsInitialised()) {
        err << "refservice serve: " << folder.Root()
            << " is not a data folder; run refservice init first\n";
        return kExitFailed;
    }
    long long httpPort = 0;
    long long httpsPort = 0;
    long long sessionSeconds = 0;
    long long patchRate = 0;
    long long versionDelayMs = 0;
    long long cutPercent = 0;
    // The command line wins over the environment; the session default is 86400 s, one day, with at
    // most 366 days.
    if (!ParseNumber(args.Value("http-port"), 0, 65535, httpPort) ||
        !ParseNumber(args.Value("https-port"), 0, 65535, httpsPort) ||
        !ParseNumber(args.Value("session-seconds", "86400"), 1, 366LL * 24 * 3600,
                     sessionSeconds) ||
        !ParseNumber(args.Value("patch-bytes-per-second",
                                FromEnvironment("REFSERVICE_PATCH_BYTES_PER_SECOND")),
                     0, 1LL << 40, patchRate) ||
        !ParseNumber(args.Value("version-delay-ms", FromEnvironment("REFSERVICE_VERSION_DELAY_MS")),
                     0, 600000, versionDelayMs) ||
        !ParseNumber(
            args.Value("cut-patch-at-percent", FromEnvironment("REFSERVICE_CUT_PATCH_AT_PERCENT")),
            0, 99, cutPercent)) {
        err << "refservice serve: ports are numbers from 0 to 65535, --session-seconds a "
               "positive number of seconds, --patch-bytes-per-second a number from 0, "
               "--version-delay-ms one from 0 to 600000, --cut-patch-at-percent one from 0 "
               "to 99\n";
        return kExitUsage;
    }
    ServiceStore store;
    std::string error;
    if (!store.Open(folder.StorePath(), &error)) {
        err << "refservice serve: " << error << "\n";
        return kExitFailed;
    }
    EndpointOptions endpointOptions;
    endpointOptions.sessionSeconds = sessionSeconds;
    endpointOptions.patchFolder = folder.PatchFolder();
    Endpoints endpoints(store, endpointOptions);

    // The server threads inherit this mask, so the signals reach only sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before Start, since threads created afterwards inherit this mask.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ServerOptions serverOptions;
    serverOptions.host = args.Value("bind", "127.0.0.1");
    serverOptions.httpPort = static_cast<int>(httpPort);
    serverOptions.httpsPort = static_cast<int>(httpsPort);
    serverOptions.certPath = folder.ServerCertPath();
    serverOptions.keyPath = folder.ServerKeyPath();
    serverOptions.logRequests = true;
    serverOptions.patchBytesPerSecond = patchRate;
    serverOptions.versionDelayMs = versionDelayMs;
    serverOptions.cutPatchAtPercent = static_cast<int>(cutPercent);
    RefServer server(endpoints);
    if (!server.Start(serverOptions, &error)) {
        err << "refservice serve: " << error << "\n";
        return kExitFailed;
    }
    // std::endl flushes, so a process reading standard output sees the ports, which may have been
    // 0 on the command line, before this thread blocks.
    out << "listening: http://" << serverOptions.host << ":" << server.HttpPort() << " https://"
        << serverOptions.host << ":" << server.HttpsPort() << std::endl;
    int signal = 0;
    // Waits for SIGINT or SIGTERM, which stay blocked and are taken only here.
    sigwait(&stopSignals, &signal);
    server.Stop();
    // The store is closed only after the server is stopped.
    store.Close();
    err << "refservice serve: stopped\n";
    return kExitOk;
}

// One table entry: the value options, the flags, the value options that may repeat, the options
// that must be present, and the function to run.
struct Command {
    std::set<std::string> values;
    std::set<std::string> flags;
    std::set<std::string> repeatable;
    std::vector<std::string> required;
    CommandFunction run;
};

const std::map<std::string, Command>& Commands() {
    // Required lists only options needed on every call; exclusive pairs such as --md5/--file or
    // the password options are checked inside the commands.
    static const std::map<std::string, Command> commands = {
        {"init", {{"data", "host"}, {}, {"host"}, {"data"}, &Init}},
        {"serve",
         {{"data", "http-port", "https-port", "bind", "session-seconds", "patch-bytes-per-second",
           "cut-patch-at-percent", "version-delay-ms"},
          {},
          {},
          {"data", "http-port", "https-port"},
          &Serve}},
        {"add-account",
         {{"data", "email", "user", "password-file"},
          {"password-stdin"},
          {},
          {"data", "email", "user"},
          &AddAccountCommand}},
        {"put-save",
         {{"data", "user", "product", "slot", "file", "reg-key"},
          {},
          {},
          {"data", "user", "product", "file"},
          &PutSaveCommand}},
        {"add-patch",
         {{"data", "from-md5", "file", "version", "to-md5", "url", "sign-key"},
          {},
          {"url"},
          {"data", "from-md5", "file", "version"},
          &AddPatchCommand}},
        {"add-executable",
         {{"data", "md5", "file", "version"}, {}, {}, {"data", "version"}, &AddExecutableCommand}},
        {"set-notice", {{"data", "file"}, {}, {}, {"data", "file"}, &SetNoticeCommand}},
    };
    return commands;
}

} // namespace

int RunCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err) {
    // args[0] is the program name; with no command the usage goes to standard error as a failure,
    // while an asked-for help goes to standard output with success.
    if (args.size() < 2 || args[1] == "help" || args[1] == "--help" || args[1] == "-h") {
        (args.size() < 2 ? err : out) << kUsage;
        return args.size() < 2 ? kExitUsage : kExitOk;
    }
    const auto command = Commands().find(args[1]);
    if (command == Commands().end()) {
        err << "refservice: unknown command \"" << args[1] << "\"\n" << kUsage;
        return kExitUsage;
    }
    CommandLine options(command->second.values, command->second.flags, command->second.repeatable);
    std::string error;
    // Options start after the command word, at index 2; any parse or missing-option error is
    // followed by the usage text.
    if (!options.Parse(args, 2, error) || !options.Require(command->second.required, error)) {
        err << "refservice " << args[1] << ": " << error << "\n" << kUsage;
        return kExitUsage;
    }
    // The sub-command's own status becomes the process status.
    return command->second.run(options, in, out, err);
}

} // namespace refservice
