// The game peer's switches. The launcher starts the game with the one argument
// "/startgame" and passes its own environment on, so the switches come from
// the command line (for running the peer by hand) and, after them, from the
// environment variable GAMEPEER_OPTIONS (space-separated, as the tests and the
// demo set it before they start the launcher).
#pragma once

#include <string>
#include <vector>

namespace gamepeer {

// What the peer answers to one of the launcher's two frames.
enum class Reply {
    kCorrect,    // the expected text
    kWithNul,    // the expected text and one NUL byte
    kWrong,      // another text
    kPrefix,     // the expected text cut short
    kEmpty,      // an empty text
    kOtherKey,   // the expected text under another pass phrase
    kLengthOnly, // a length, then nothing
    kHugeLength, // a length of 2^32-1 and a few bytes
};

// What the peer pokes as its results.
enum class Results {
    kGood,       // two "Achievement" and one "DungeonResult", one object each
    kGarbage,    // texts that aren't Base64, or don't hold MessagePack
    kTwoObjects, // one "Achievement" holding two packed objects
};

struct PeerOptions {
    bool exitAtOnce = false;   // ends before it does anything
    int exitStatus = 0;        // with this exit status
    bool neverConnect = false; // never opens the pipe
    Reply reply = Reply::kCorrect;
    bool misbehaveOnPassword = false; // the reply choice applies to the second frame
    bool stay = false;                // keeps running after the hand-shake until ended
    int playSeconds = 20;             // otherwise: how long the "game" runs after it
    int waitMs = 5000;                // each wait on the pipe, and the conversation's connect
    // The conversation after "StartService".
    bool noConversation = false;     // never opens it
    bool endConversation = false;    // ends it right after poking (and plays on)
    bool ignoreChecks = false;       // leaves the launcher's check words unanswered
    bool secondConversation = false; // tries to open another one while it is open
    Results results = Results::kGood;
    int checks = 0;         // ends the conversation after answering this many (0: no limit)
    std::string reportPath; // a file that receives every line too
};

// Reads the switches; false with a message for one it doesn't know.
bool ParseOptions(const std::vector<std::string>& args, PeerOptions& options, std::string& error);

// The usage text.
const char* Usage();

} // namespace gamepeer
