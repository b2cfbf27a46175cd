// gamepeer, installed as "game/game.exe": plays the game's side of the link
// with the launcher, for the demo and the tests. It does what the launcher
// relies on (the pipe hand-shake, reading the per-user store with the pass
// phrase it received, the conversation), or, when a switch says so, what a
// broken game might do instead. See Usage() for the switches.
#include "common/platform_setup.h"
#include "common/settings.h"
#include "tools/gamepeer/conversation.h"
#include "tools/gamepeer/peer_options.h"
#include "tools/gamepeer/peer_report.h"
#include "tools/gamepeer/pipe_handshake.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/init.h>

namespace {

std::vector<std::string> SwitchesOf(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (const char* extra = std::getenv("GAMEPEER_OPTIONS")) {
        std::istringstream words(extra);
        std::string word;
        while (words >> word) {
            args.push_back(word);
        }
    }
    return args;
}

volatile std::sig_atomic_t g_ended = 0;

void OnEndSignal(int) {
    g_ended = 1;
}

// Runs as the game would: until ended (stay) or for the given time.
void Play(const gamepeer::PeerOptions& options, gamepeer::PeerReport& report) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.playSeconds);
    report.Line(options.stay ? "playing until ended"
                             : "playing for " + std::to_string(options.playSeconds) + " s");
    while (!g_ended && (options.stay || std::chrono::steady_clock::now() < end)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    report.Line("game over");
}

} // namespace

int main(int argc, char** argv) {
    gamepeer::PeerOptions options;
    std::string error;
    if (!gamepeer::ParseOptions(SwitchesOf(argc, argv), options, error)) {
        std::fprintf(stderr, "gamepeer: %s\n%s", error.c_str(), gamepeer::Usage());
        return 2;
    }
    gamepeer::PeerReport report(options.reportPath);
    report.Line("started, process " + std::to_string(::getpid()));
    if (options.exitAtOnce) {
        report.Line("exiting at once");
        return options.exitStatus;
    }
    std::signal(SIGTERM, OnEndSignal);
    std::signal(SIGINT, OnEndSignal);
    wxInitializer toolkit; // the cipher helpers log through the toolkit
    sr::ConfigurePlatform(sr::Settings::Get());

    if (options.neverConnect) {
        report.Line("never connecting to the pipe");
    } else {
        gamepeer::HandshakeOutcome outcome;
        // A game whose conversation has run its course ends with it (unless
        // told to stay); one without a conversation plays on.
        if (gamepeer::PlayHandshake(options, report, outcome) &&
            gamepeer::RunConversation({outcome.serviceName, "IPC_CONNECTION",
                                       outcome.registryPassPhrase, [] { return g_ended != 0; }},
                                      options, report) &&
            !options.stay) {
            report.Line("game over");
            return 0;
        }
    }
    Play(options, report);
    return 0;
}
