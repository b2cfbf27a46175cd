/*
 * Turns the peer's switches into PeerOptions and supplies the usage text printed when one is
 * rejected. ParseOptions walks the arguments in order, so a later switch overrides an earlier one
 * for the same field, and since the command-line switches come before those from GAMEPEER_OPTIONS,
 * the environment wins. Each argument splits at its first '=' into a name and a value: flag
 * switches must match the whole argument, valued ones only the name. Numbers go through
 * ParseNumber, and reply and result kinds are looked up in two fixed tables.
 */
#include "tools/gamepeer/peer_options.h"

#include <cstdlib>
#include <map>

namespace gamepeer {
namespace {

// Accepts only a whole decimal text from 0 to 86400000. strtol stops at the first character that
// is not a digit, so a trailing character leaves end on it and fails: "20s" fails while "20" gives
// 20. The empty check catches a text with no digits at all. The upper bound also keeps the cast to
// int in range and rejects strtol's clamped result on overflow. On failure out keeps its old
// value.
bool ParseNumber(const std::string& text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 86400000) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

} // namespace

const char* Usage() {
    return "usage: game.exe [/startgame] [switches]   (switches also from GAMEPEER_OPTIONS)\n"
           "  --exit-at-once        end at once, before the pipe\n"
           "  --exit-status=N       end at once with exit status N\n"
           "  --never-connect       never connect to the pipe\n"
           "  --reply=KIND          answer the service name with KIND: correct, nul, wrong,\n"
           "                        prefix, empty, other-key, length-only, huge-length\n"
           "  --reply-to=password   give that answer to the pass phrase frame instead\n"
           "  --stay                keep running after the hand-shake until ended\n"
           "  --play-seconds=N      otherwise run N seconds after it (default 20)\n"
           "  --wait-ms=N           each wait on the pipe (default 5000)\n"
           "  --report=FILE         write every line to FILE as well\n"
           "  --checks=N            end the conversation after answering N check words\n"
           "                        (default: when the play time is over)\n"
           "  --no-conversation     never open the conversation\n"
           "  --end-conversation    end the conversation right after poking the results\n"
           "  --ignore-checks       leave the launcher's check words unanswered\n"
           "  --poke=KIND           poke KIND results: good, garbage, two-objects\n"
           "  --second-conversation try to open a second conversation alongside\n";
}

bool ParseOptions(const std::vector<std::string>& args, PeerOptions& options, std::string& error) {
    static const std::map<std::string, Reply> kReplies = {
        {"correct", Reply::kCorrect},
        {"nul", Reply::kWithNul},
        {"wrong", Reply::kWrong},
        {"prefix", Reply::kPrefix},
        {"empty", Reply::kEmpty},
        {"other-key", Reply::kOtherKey},
        {"length-only", Reply::kLengthOnly},
        {"huge-length", Reply::kHugeLength},
    };
    static const std::map<std::string, Results> kResults = {
        {"good", Results::kGood},
        {"garbage", Results::kGarbage},
        {"two-objects", Results::kTwoObjects},
    };
    for (const std::string& arg : args) {
        // Without '=' find gives npos, so name is the whole argument and value is empty; a bare
        // "--checks" then fails in ParseNumber and a bare "--reply" fails the table lookup.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
        bool ok = true;
        // The launcher's own argument and empty arguments are skipped.
        if (arg.empty() || arg == "/startgame") {
            continue;
        } else if (arg == "--exit-at-once") {
            options.exitAtOnce = true;
        } else if (name == "--exit-status") {
            // The status switch implies an immediate exit; a value of 256 or more is malformed,
            // e.g. "--exit-status=300".
            options.exitAtOnce = true;
            ok = ParseNumber(value, options.exitStatus) && options.exitStatus < 256;
        } else if (arg == "--never-connect") {
            options.neverConnect = true;
        } else if (arg == "--stay") {
            options.stay = true;
        } else if (name == "--reply" && kReplies.count(value)) {
            options.reply = kReplies.at(value);
        } else if (name == "--reply-to" && (value == "name" || value == "password")) {
            options.misbehaveOnPassword = value == "password";
        } else if (name == "--play-seconds") {
            ok = ParseNumber(value, options.playSeconds);
        } else if (name == "--wait-ms") {
            ok = ParseNumber(value, options.waitMs);
        } else if (name == "--checks") {
            ok = ParseNumber(value, options.checks);
        } else if (arg == "--no-conversation") {
            options.noConversation = true;
        } else if (arg == "--end-conversation") {
            options.endConversation = true;
        } else if (arg == "--ignore-checks") {
            options.ignoreChecks = true;
        } else if (name == "--poke" && kResults.count(value)) {
            options.results = kResults.at(value);
        } else if (arg == "--second-conversation") {
            options.secondConversation = true;
        } else if (name == "--report" && !value.empty()) {
            options.reportPath = value;
        } else {
            ok = false;
        }
        // The first bad switch stops the parse; fields set by earlier switches stay set in
        // options.
        if (!ok) {
            error = "unknown or malformed switch \"" + arg + "\"";
            return false;
        }
    }
    return true;
}

} // namespace gamepeer
