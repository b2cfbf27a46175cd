/*
 * Implements the game link by delegating to the process-wide MyServer, which Server() fetches on
 * first need and hands the stored result sink. Queries never create the server. Destroy clears the
 * pointer before deleting the instance, so later calls, including the destructor's, do nothing.
 */
#include "launcher/src/link/my_server_game_link.h"

#include "launcher/src/link/my_server.h"

#include <utility>
#include <wx/log.h>

MyServerGameLink::~MyServerGameLink() {
    Destroy();
}

// Passing the sink here covers one set before the server existed, since SetResultSink forwards
// only to an existing server.
MyServer& MyServerGameLink::Server() {
    if (!m_server) {
        m_server = MyServer::GetInstance();
        m_server->SetResultSink(m_sink);
    }
    return *m_server;
}

bool MyServerGameLink::Create(const wxString& serviceName, const wxString& topic) {
    const bool registered = Server().Create(serviceName, topic);
    if (registered) {
        wxLogStatus("Registered service %s (topic %s)", serviceName, topic);
    } else {
        wxLogStatus("Could not register service %s (topic %s)", serviceName, topic);
    }
    return registered;
}

void MyServerGameLink::AddConnectHandler(Handler handler) {
    Server().AddConnectHandler(std::move(handler));
}

void MyServerGameLink::AddDisconnectHandler(Handler handler) {
    Server().AddDisconnectHandler(std::move(handler));
}

bool MyServerGameLink::HasConnection() const {
    return m_server && m_server->GetCurrentConnection();
}

bool MyServerGameLink::SendRandomTestWord() {
    MyConnection* connection = m_server ? m_server->GetCurrentConnection() : nullptr;
    // With no conversation the check counts as passed.
    return connection ? connection->SendRandomTestWord() : true;
}

void MyServerGameLink::Destroy() {
    if (!m_server) {
        return;
    }
    // Cleared first: a disconnect handler that asks finds no conversation.
    m_server = nullptr;
    MyServer::DestroyInstance();
}

void MyServerGameLink::SetResultSink(GameResultSink* sink) {
    m_sink = sink;
    if (m_server) {
        m_server->SetResultSink(sink);
    }
}
