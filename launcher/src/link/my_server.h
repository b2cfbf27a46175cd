// The launcher's conversation server for the running game: the process-wide
// MyServer and its one conversation, MyConnection. The game pokes its results
// (items "Achievement" and "DungeonResult", handed to a GameResultSink) and
// takes part in the response check on the item of its advise loop: the
// launcher sends check words from the word dictionary (test_word_dict.h) and
// expects the answer before the next check; the game may send check words of
// its own, which the launcher answers. Everything runs on the GUI thread.
#pragma once

#include "launcher/src/core/game/game_result_sink.h"
#include "launcher/src/core/game/test_word_dict.h"
#include "launcher/src/link/ipc_server.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

class MyServer;

class MyConnection : public IPCConnection {
public:
    bool OnExecute(const wxString& topic, const void* data, std::size_t size,
                   std::uint32_t format) override;
    bool OnPoke(const wxString& topic, const wxString& item, const void* data, std::size_t size,
                std::uint32_t format) override;
    bool OnStartAdvise(const wxString& topic, const wxString& item) override;
    bool OnStopAdvise(const wxString& topic, const wxString& item) override;
    bool OnDisconnect() override;

    // Sends `entry`'s word as a check message of `kind` on the advise item;
    // with `track`, waits for the entry's answer (the pending-answer table).
    // False when the encryption fails.
    bool SendTestWord(int kind, const TestWordDict::Entry& entry, bool track);
    // The periodic response check: sends a random entry's word (when the
    // word table has any) and returns whether every earlier check word was
    // answered.
    bool SendRandomTestWord();

    // For inspection.
    const wxString& GetAdviseItem() const { return m_adviseItem; }
    const TestWordDict& GetWordTable() const { return m_words; }
    std::size_t PendingAnswerCount() const { return m_pending.size(); }

private:
    void HandleCheckMessage(const wxMemoryBuffer& decoded);
    GameResultSink* Sink() const;

    wxString m_adviseItem;    // empty while no advise loop runs
    std::string m_passPhrase; // the advise item's UTF-8 bytes
    TestWordDict m_words;
    std::unordered_map<std::uint32_t, std::time_t> m_pending; // answer hash -> sent at
    std::minstd_rand m_random{std::random_device{}()};
};

class MyServer : public IPCServer {
public:
    // The one server, made on first use (on the GUI thread).
    static MyServer* GetInstance();
    // Deletes the one server, if any: the disconnect handlers run once more
    // when a conversation is open, then the service and the layer end.
    static void DestroyInstance();

    ~MyServer() override;

    // Called, in the order added, when a conversation opens (before it is
    // the current one) and after it has ended.
    void AddConnectHandler(std::function<void()> handler);
    void AddDisconnectHandler(std::function<void()> handler);

    // Where poked results go (not owned; null drops them). The game start
    // flow sets itself and clears it before it goes.
    void SetResultSink(GameResultSink* sink) { m_sink = sink; }
    GameResultSink* GetResultSink() const { return m_sink; }

    // Forgets (deletes) the current connection and runs the disconnect
    // handlers; nothing when there is none.
    void Disconnect();

    // The current conversation, or null.
    MyConnection* GetCurrentConnection() const;

    std::unique_ptr<IPCConnection> OnAcceptConnection(const wxString& topic) override;

private:
    MyServer() = default;

    std::vector<std::function<void()>> m_connectHandlers;
    std::vector<std::function<void()>> m_disconnectHandlers;
    GameResultSink* m_sink = nullptr;
};
