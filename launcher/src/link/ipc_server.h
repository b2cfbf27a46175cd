// The launcher's small conversation module over the conversation layer
// (platform/conversation_server.h): IPCActor holds the module's state,
// IPCServer registers a service and turns the layer's transactions into calls
// on the one current connection (ipc_connection.h).
//
// There is one current module instance per process: the IPCServer
// constructor makes itself that instance, the IPCActor destructor clears it.
// The layer's callback reaches the server and its connection only through it,
// so a transaction that arrives after the instance has gone is answered 0.
//
// Threads: everything runs on the thread that constructed the first server
// (the GUI thread); the layer delivers its callbacks there through the
// dispatcher (SetDispatcher; by default the application's CallAfter, which
// also runs inside modal loops).
//
// One conversation at a time: a connect while one exists, or on another
// topic, is refused; the topic comparison is exact.
#pragma once

#include "launcher/src/link/ipc_connection.h"
#include "platform/conversation_server.h"

#include <memory>
#include <thread>
#include <wx/string.h>

class IPCActor {
public:
    virtual ~IPCActor();

    IPCConnection* GetConnection() const { return m_connection.get(); }
    const wxString& GetServiceName() const { return m_serviceName; }
    const wxString& GetTopicName() const { return m_topicName; }

protected:
    IPCActor() = default;

    friend struct IPCModule;
    friend class IPCConnection;

    std::unique_ptr<platform::ConversationServer> m_layer; // null until initialised
    std::thread::id m_thread;                              // the initialising thread
    wxString m_serviceName;                                // empty until registered
    wxString m_topicName;
    std::unique_ptr<IPCConnection> m_connection; // the one conversation, or null
};

class IPCServer : public IPCActor {
public:
    IPCServer();
    // Unregisters the service, deletes a remaining connection without
    // running any callback, and ends the layer (open conversations end).
    ~IPCServer() override;

    // Stores both names and registers `service`. True when registered; on an
    // object that is not the current module instance, does nothing and
    // returns true.
    bool Create(const wxString& service, const wxString& topic);

    // Makes the connection of an accepted conversation; the default is a
    // plain IPCConnection.
    virtual std::unique_ptr<IPCConnection> OnAcceptConnection(const wxString& topic);

    // How the layer's callbacks reach the initialising thread; set before the
    // first server is made (tests pass a queue they pump). Empty restores the
    // application's CallAfter.
    static void SetDispatcher(platform::ConversationDispatcher dispatcher);

    // The current module instance, or null.
    static IPCActor* CurrentInstance();
};
