#include "tools/gamepeer/conversation.h"

#include "launcher/src/core/game/hash_bytes.h"
#include "launcher/src/core/game/test_word_dict.h"
#include "launcher/src/link/check_message.h"
#include "platform/conversation_client.h"
#include "tools/gamepeer/peer_results.h"

#include <chrono>
#include <ctime>
#include <memory>

namespace gamepeer {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTransactionMs = 5000;
constexpr int kReceiveSliceMs = 200; // how often a wait looks at `ended`

// The answers: each word of the list leads to the one after it (the words at
// odd positions are the keys, as the launcher sends the word after each of
// its even-position keys).
bool LoadWords(TestWordDict& words, PeerReport& report) {
    wxMemoryBuffer plain;
    std::string error;
    if (!ReadTestWordFile(kTestWordFileName, plain, &error)) {
        report.Line("no word dictionary: " + error);
        return false;
    }
    if (words.setup(false, plain.GetData(), plain.GetDataLen(), kCheckItem) !=
        TestWordDict::SetupResult::kListRead) {
        report.Line(std::string("no word list ") + kCheckItem);
        return false;
    }
    return true;
}

// Handles one piece of advise data; true when it was a check word answered.
bool Answer(platform::ConversationClient& client, const platform::AdviseData& data,
            const TestWordDict& words, const PeerOptions& options, PeerReport& report) {
    wxMemoryBuffer decoded;
    CheckMessage message;
    if (data.item != kCheckItem ||
        !DecodeRelaxedBase64(PokeText(data.data.data(), data.data.size(), data.format), decoded) ||
        !DecodeCheckMessage(decoded.GetData(), decoded.GetDataLen(), kCheckItem, message)) {
        report.Line("advise data that is no check message on " + data.item);
        return false;
    }
    report.Line("check word " + message.word + " (kind " + std::to_string(message.kind) + ")");
    if (message.kind != 1 || options.ignoreChecks) {
        return false;
    }
    const TestWordDict::Entry* entry = words.find(HashBytes(message.word));
    wxString base64;
    // The answer goes back as kind 1: the launcher takes a kind 0 message for
    // a check word of the game's own and would answer it in turn.
    if (!entry || !EncodeCheckMessage(std::time(nullptr), 1, entry->word, kCheckItem, base64)) {
        report.Line("no answer to " + message.word);
        return false;
    }
    const bool poked =
        client.Poke(kCheckItem, base64.ToStdString() + '\0', kFormatText, kTransactionMs)
            .Accepted();
    report.Line((poked ? "answered " : "answer refused: ") + entry->word);
    return poked;
}

void PokeResults(platform::ConversationClient& client, Results results, PeerReport& report) {
    for (const Poke& poke : ResultPokes(results)) {
        const bool accepted =
            client.Poke(poke.item, poke.text, kFormatText, kTransactionMs).Accepted();
        report.Line("poked " + poke.item + (accepted ? "" : " (refused)"));
    }
}

void TrySecondConversation(const ConversationStart& start, PeerReport& report) {
    std::string error;
    const auto second = platform::ConversationClient::Connect(start.serviceName, start.topic,
                                                              kTransactionMs, &error);
    report.Line(second ? "second conversation opened" : "second conversation refused");
}

// Answers check words until the options' count, the play time, the game's
// end or the launcher's end of the conversation.
void ServeChecks(platform::ConversationClient& client, const ConversationStart& start,
                 const TestWordDict& words, const PeerOptions& options, PeerReport& report) {
    const auto playEnd = Clock::now() + std::chrono::seconds(options.playSeconds);
    int answered = 0;
    while (!start.ended() && (options.checks == 0 || answered < options.checks) &&
           (options.stay || Clock::now() < playEnd)) {
        platform::AdviseData data;
        const platform::PipeResult got = client.ReceiveAdvise(data, kReceiveSliceMs);
        if (got == platform::PipeResult::kOk) {
            answered += Answer(client, data, words, options, report) ? 1 : 0;
        } else if (got != platform::PipeResult::kTimedOut) {
            report.Line("the launcher ended the conversation");
            return;
        }
    }
    report.Line("answered " + std::to_string(answered) + " check words");
}

} // namespace

bool RunConversation(const ConversationStart& start, const PeerOptions& options,
                     PeerReport& report) {
    if (options.noConversation) {
        report.Line("never opening the conversation");
        return false;
    }
    std::string error;
    std::unique_ptr<platform::ConversationClient> client = platform::ConversationClient::Connect(
        start.serviceName, start.topic, options.waitMs, &error);
    if (!client) {
        report.Line("conversation not opened: " + error);
        return false;
    }
    report.Line("conversation opened on " + start.topic);
    if (options.secondConversation) {
        TrySecondConversation(start, report);
    }
    TestWordDict words;
    LoadWords(words, report); // without words every check goes unanswered
    const bool advising = client->StartAdvise(kCheckItem, kFormatText, kTransactionMs).Accepted();
    report.Line(std::string(advising ? "advise loop started on " : "advise loop refused on ") +
                kCheckItem);
    PokeResults(*client, options.results, report);
    if (!options.endConversation) {
        ServeChecks(*client, start, words, options, report);
    }
    if (client->IsConnected()) {
        client->Disconnect(kTransactionMs);
        report.Line("conversation ended");
    }
    return true;
}

} // namespace gamepeer
