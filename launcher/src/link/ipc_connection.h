// One conversation of the launcher's small conversation module (ipc_server.h):
// on the server side, the callbacks a conversation's transactions arrive at and
// Advise, which feeds the client's advise loop; on the client side, the
// transactions a client runs. The application's conversation (MyConnection)
// derives from it and overrides the callbacks it serves.
//
// Data blocks are plain bytes with a clipboard format (1 text in the ANSI code
// page, 13 UTF-16 text); names of topics and items are texts.
#pragma once

#include "platform/conversation_client.h"
#include "platform/conversation_server.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <wx/buffer.h>
#include <wx/string.h>

class IPCServer;

class IPCConnection {
public:
    // Time-out of each client transaction.
    static constexpr int kClientTimeoutMs = 5000;

    IPCConnection() = default;
    virtual ~IPCConnection() = default;
    IPCConnection(const IPCConnection&) = delete;
    IPCConnection& operator=(const IPCConnection&) = delete;

    // Client side, on a connection that ConnectTo made; false (or null) on
    // any other, on a refusal, a broken conversation or the time-out.
    // Request's bytes live in the receive buffer until the next transaction.
    virtual const void* Request(const wxString& item, std::size_t* size, std::uint32_t format = 1);
    virtual bool StartAdvise(const wxString& item);
    virtual bool StopAdvise(const wxString& item);
    // Ends the conversation (either side) and forgets its handle.
    virtual bool Disconnect();

    // Server side: what the client's transactions call. The defaults refuse.
    virtual bool OnExecute(const wxString& topic, const void* data, std::size_t size,
                           std::uint32_t format);
    // The requested bytes, which must live until the next call on this
    // connection; *size 0 asks for a terminated text's length to be taken.
    virtual const void* OnRequest(const wxString& topic, const wxString& item, std::size_t* size,
                                  std::uint32_t format);
    virtual bool OnPoke(const wxString& topic, const wxString& item, const void* data,
                        std::size_t size, std::uint32_t format);
    virtual bool OnStartAdvise(const wxString& topic, const wxString& item);
    virtual bool OnStopAdvise(const wxString& topic, const wxString& item);
    virtual bool OnAdvise(const wxString& topic, const wxString& item, const void* data,
                          std::size_t size, std::uint32_t format);
    // The conversation ended: the server forgets this connection and deletes
    // it, so nothing may touch the object after this returns.
    virtual bool OnDisconnect();

    // Client side, like Request. Execute in format 1 sends the text as UTF-16
    // (format 13), as the conversation's executes always are.
    virtual bool Execute(const void* data, std::size_t size, std::uint32_t format = 1);
    virtual bool Poke(const wxString& item, const void* data, std::size_t size,
                      std::uint32_t format = 1);
    // Server side: hands `data` to the client's advise loop on `item` (if it
    // runs one). The bytes need only live until this returns.
    virtual bool Advise(const wxString& item, const void* data, std::size_t size,
                        std::uint32_t format = 1);

    // Opens a client conversation on `service` and `topic`; null when the
    // server is not there within the time-out or refuses.
    static std::unique_ptr<IPCConnection> ConnectTo(const wxString& service, const wxString& topic);

    const wxString& GetTopic() const { return m_topic; }
    platform::ConversationId GetConversation() const { return m_conversation; }
    // The server that accepted this conversation; null on the client side.
    IPCServer* GetServer() const { return m_server; }

private:
    friend class IPCServer;
    friend struct IPCModule;

    wxString m_topic;
    platform::ConversationId m_conversation = 0; // 0 until confirmed
    wxMemoryBuffer m_receive;                    // every incoming block, reused
    const void* m_adviseData = nullptr;          // pending advise data, or null
    std::size_t m_adviseSize = 0;
    std::uint32_t m_adviseFormat = 1;
    IPCServer* m_server = nullptr;
    std::unique_ptr<platform::ConversationClient> m_client; // client side only
};
