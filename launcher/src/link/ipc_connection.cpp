/*
 * Carries out the transactions of one conversation for either side. A client connection holds the
 * conversation client that ConnectTo made and runs each transaction through it, with
 * kClientTimeoutMs as the time-out. A server connection holds its server and conversation id, both
 * set by the server module, and reaches the layer through that server. The On callbacks are what
 * the server module calls, and here they refuse. Advise parks its data on the object for the
 * module's advise request to read.
 */
#include "launcher/src/link/ipc_connection.h"

#include "launcher/src/link/ipc_server.h"
#include "platform/codepage.h"

#include <wx/strconv.h>

namespace {

// Names of services, topics and items travel to the conversation layer as UTF-8.
std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

} // namespace

std::unique_ptr<IPCConnection> IPCConnection::ConnectTo(const wxString& service,
                                                        const wxString& topic) {
    auto client =
        platform::ConversationClient::Connect(Utf8(service), Utf8(topic), kClientTimeoutMs);
    if (!client) {
        return nullptr;
    }
    // m_server stays null, so Advise and the server-side branch of Disconnect fail on this
    // connection.
    auto connection = std::make_unique<IPCConnection>();
    connection->m_topic = topic;
    connection->m_client = std::move(client);
    return connection;
}

const void* IPCConnection::Request(const wxString& item, std::size_t* size, std::uint32_t format) {
    if (!m_client) {
        return nullptr;
    }
    const auto reply = m_client->Request(Utf8(item), format, kClientTimeoutMs);
    if (!reply.Accepted()) {
        return nullptr;
    }
    // The reply is copied into the one receive buffer, so the returned pointer is valid only until
    // the next transaction refills it.
    m_receive.SetDataLen(0);
    m_receive.AppendData(reply.data.data(), reply.data.size());
    if (size) {
        *size = m_receive.GetDataLen();
    }
    return m_receive.GetData();
}

bool IPCConnection::StartAdvise(const wxString& item) {
    return m_client && m_client->StartAdvise(Utf8(item), 1, kClientTimeoutMs).Accepted();
}

bool IPCConnection::StopAdvise(const wxString& item) {
    return m_client && m_client->StopAdvise(Utf8(item), 1, kClientTimeoutMs).Accepted();
}

bool IPCConnection::Disconnect() {
    if (m_client) {
        const bool ended = m_client->Disconnect(kClientTimeoutMs).Accepted();
        // The client is dropped even when the disconnect isn't accepted, so every later client
        // transaction on this object fails.
        m_client.reset();
        return ended;
    }
    if (m_conversation == 0 || !m_server || !m_server->m_layer) {
        return false;
    }
    const bool ended = m_server->m_layer->Disconnect(m_conversation);
    // With the id back at 0, the server module no longer takes the layer's transactions as this
    // connection's own.
    m_conversation = 0;
    return ended;
}

bool IPCConnection::OnExecute(const wxString&, const void*, std::size_t, std::uint32_t) {
    return false;
}

const void* IPCConnection::OnRequest(const wxString&, const wxString&, std::size_t* size,
                                     std::uint32_t) {
    if (size) {
        *size = 0;
    }
    return nullptr;
}

bool IPCConnection::OnPoke(const wxString&, const wxString&, const void*, std::size_t,
                           std::uint32_t) {
    return false;
}

bool IPCConnection::OnStartAdvise(const wxString&, const wxString&) {
    return false;
}

bool IPCConnection::OnStopAdvise(const wxString&, const wxString&) {
    return false;
}

bool IPCConnection::OnAdvise(const wxString&, const wxString&, const void*, std::size_t,
                             std::uint32_t) {
    return false;
}

bool IPCConnection::OnDisconnect() {
    // The server owns this object; forgetting it deletes it.
    if (m_server && m_server->m_connection.get() == this) {
        m_server->m_connection.reset();
    }
    return true;
}

bool IPCConnection::Execute(const void* data, std::size_t size, std::uint32_t format) {
    if (!m_client) {
        return false;
    }
    std::string bytes(static_cast<const char*>(data), size);
    // Text in the ANSI code page is re-encoded as UTF-16 little-endian. Text that doesn't convert
    // fails the call without anything being sent.
    if (format == 1) {
        wxString text;
        if (!platform::TextFromAnsi(bytes, text)) {
            return false;
        }
        const wxCharBuffer utf16 = text.mb_str(wxMBConvUTF16LE());
        bytes.assign(utf16.data(), utf16.length());
        format = 13;
    }
    return m_client->Execute(bytes, format, kClientTimeoutMs).Accepted();
}

bool IPCConnection::Poke(const wxString& item, const void* data, std::size_t size,
                         std::uint32_t format) {
    return m_client && m_client
                           ->Poke(Utf8(item), std::string(static_cast<const char*>(data), size),
                                  format, kClientTimeoutMs)
                           .Accepted();
}

bool IPCConnection::Advise(const wxString& item, const void* data, std::size_t size,
                           std::uint32_t format) {
    if (!m_server || !m_server->m_layer || m_conversation == 0) {
        return false;
    }
    // The data is only borrowed. The server module answers an advise request from these fields
    // while they are set, and m_adviseData is cleared whatever PostAdvise reports, so a request
    // that comes later is refused.
    m_adviseData = data;
    m_adviseSize = size;
    m_adviseFormat = format;
    const bool posted = m_server->m_layer->PostAdvise(Utf8(m_topic), Utf8(item));
    m_adviseData = nullptr;
    return posted;
}
