/*
 * Serves the game's side of the conversation. MyServer is a lazily made singleton whose accept and
 * disconnect run the registered handlers, and MyConnection answers the game's transactions. An
 * advise start on an item makes that item's name the pass phrase and loads the test word
 * dictionary. Pokes then carry game results or check messages, and SendRandomTestWord advises a
 * random word and tracks its expected answer until a matching message arrives.
 */
#include "launcher/src/link/my_server.h"

#include "launcher/src/core/game/hash_bytes.h"
#include "launcher/src/link/check_message.h"
#include "platform/codepage.h"

#include <iterator>
#include <memory>
#include <wx/log.h>

namespace {

std::unique_ptr<MyServer>& Instance() {
    // Created on the first GetInstance call and deleted only by DestroyInstance.
    static std::unique_ptr<MyServer> instance;
    return instance;
}

// A word as the log shows it: through the ANSI code page, or byte by byte
// when it isn't valid there.
wxString WordText(const std::string& word) {
    wxString text;
    return platform::TextFromAnsi(word, text) ? text
                                              : wxString::From8BitData(word.data(), word.size());
}

} // namespace

MyServer* MyServer::GetInstance() {
    if (!Instance()) {
        Instance().reset(new MyServer);
    }
    return Instance().get();
}

void MyServer::DestroyInstance() {
    Instance().reset();
}

MyServer::~MyServer() {
    Disconnect();
}

void MyServer::AddConnectHandler(std::function<void()> handler) {
    m_connectHandlers.push_back(std::move(handler));
}

void MyServer::AddDisconnectHandler(std::function<void()> handler) {
    m_disconnectHandlers.push_back(std::move(handler));
}

void MyServer::Disconnect() {
    if (!m_connection) {
        return;
    }
    // The connection is deleted before the handlers run, so they see no current connection. When
    // there is no connection nothing runs, so the handlers fire once per conversation.
    m_connection.reset();
    wxLogStatus("Disconnected client");
    for (const auto& handler : m_disconnectHandlers) {
        handler();
    }
}

MyConnection* MyServer::GetCurrentConnection() const {
    return static_cast<MyConnection*>(m_connection.get());
}

std::unique_ptr<IPCConnection> MyServer::OnAcceptConnection(const wxString& topic) {
    wxLogStatus("OnAcceptConnection(\"%s\")", topic);
    wxLogStatus("Connection accepted");
    // The handlers run before the new connection is stored, so GetCurrentConnection still returns
    // null inside them.
    for (const auto& handler : m_connectHandlers) {
        handler();
    }
    return std::make_unique<MyConnection>();
}

GameResultSink* MyConnection::Sink() const {
    auto* server = static_cast<MyServer*>(GetServer());
    return server ? server->GetResultSink() : nullptr;
}

bool MyConnection::OnDisconnect() {
    wxLogStatus("OnDisconnect");
    // Deletes this connection: nothing below may touch a member.
    if (auto* server = static_cast<MyServer*>(GetServer())) {
        server->Disconnect();
    }
    return true;
}

bool MyConnection::OnExecute(const wxString&, const void*, std::size_t, std::uint32_t) {
    wxLogStatus("OnExecute");
    return true;
}

bool MyConnection::OnStartAdvise(const wxString&, const wxString& item) {
    m_adviseItem = item;
    // The advise item's name, as UTF-8 bytes, is the pass phrase of every check message in both
    // directions.
    m_passPhrase = item.utf8_string();
    m_words.clear();
    wxLogStatus("OnStartAdvise");
    wxMemoryBuffer plain;
    if (!ReadTestWordFile(kTestWordFileName, plain)) {
        wxLogStatus("OnStartAdvise Failed : \"%s\" is Not Found", kTestWordFileName);
        return false;
    }
    m_words.setup(true, plain.GetData(), plain.GetDataLen(), item);
    return true;
}

bool MyConnection::OnStopAdvise(const wxString&, const wxString&) {
    m_adviseItem.clear();
    m_passPhrase.clear();
    wxLogStatus("OnStopAdvise");
    return true;
}

bool MyConnection::OnPoke(const wxString&, const wxString& item, const void* data, std::size_t size,
                          std::uint32_t format) {
    wxLogStatus("OnPoke");
    wxMemoryBuffer decoded;
    if (!DecodeRelaxedBase64(PokeText(data, size, format), decoded)) {
        return false;
    }
    if (item == "Achievement") {
        if (GameResultSink* sink = Sink()) {
            sink->AddAchievement(decoded);
        }
        wxLogStatus(" ReceiveAchievement");
    } else if (item == "DungeonResult") {
        if (GameResultSink* sink = Sink()) {
            sink->AddDungeonResult(decoded);
        }
        wxLogStatus(" AddDungeonResult");
    } else if (!m_adviseItem.empty() && item == m_adviseItem) {
        HandleCheckMessage(decoded);
    }
    return true;
}

void MyConnection::HandleCheckMessage(const wxMemoryBuffer& decoded) {
    CheckMessage message;
    if (!DecodeCheckMessage(decoded.GetData(), decoded.GetDataLen(), m_passPhrase, message)) {
        return;
    }
    wxLogStatus(" ReceiveMessage:%s", WordText(message.word));
    const std::uint32_t hash = HashBytes(message.word);
    // Any received word clears the tracked answer with the same hash, whatever its kind.
    m_pending.erase(hash);
    // Only a message of kind 0 is looked up in the dictionary and answered, and the reply itself
    // is not tracked.
    if (message.kind != 0) {
        return;
    }
    if (const TestWordDict::Entry* entry = m_words.find(hash)) {
        SendTestWord(0, *entry, false);
    }
}

bool MyConnection::SendTestWord(int kind, const TestWordDict::Entry& entry, bool track) {
    wxString base64;
    if (!EncodeCheckMessage(std::time(nullptr), kind, entry.word, m_passPhrase, base64)) {
        return false;
    }
    wxLogStatus(" SendTestWord:%s", WordText(entry.word));
    const std::string text = base64.ToStdString();
    // The Base64 text goes out with its terminating NUL in format 1. The result of Advise doesn't
    // change what this returns.
    Advise(m_adviseItem, text.c_str(), text.size() + 1, kFormatText);
    if (track) {
        // The send time is kept under the hash of the expected answer until HandleCheckMessage
        // erases it.
        m_pending[entry.answerHash] = std::time(nullptr);
    }
    return true;
}

bool MyConnection::SendRandomTestWord() {
    // Read before this send, so the result tells whether every earlier tracked word had been
    // answered.
    const bool answered = m_pending.empty();
    if (m_words.empty()) {
        return answered;
    }
    auto it = m_words.entries().begin();
    // std::advance walks the map from its start. With 5 entries and a random value of 12, the
    // index is 2, which is the third entry.
    std::advance(it, static_cast<std::ptrdiff_t>(m_random() % m_words.size()));
    SendTestWord(1, it->second, true);
    return answered;
}
