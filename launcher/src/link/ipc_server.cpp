/*
 * Joins the conversation layer to the one current module instance. The IPCServer constructor
 * records itself in g_instance and starts the layer with IPCModule::Call as its only callback.
 * Each transaction then finds the server through g_instance and acts on its single m_connection,
 * after checking the topic and the conversation id. The layer takes its dispatcher once, when it
 * starts, from the slot that SetDispatcher fills.
 */
#include "launcher/src/link/ipc_server.h"

#include <cstring>
#include <utility>
#include <wx/app.h>

namespace {

// The current module instance: set by the IPCServer constructor and cleared by the IPCActor
// destructor of that same object.
IPCActor* g_instance = nullptr;

platform::ConversationDispatcher& Dispatcher() {
    // A function-local static, so SetDispatcher can fill it before any server exists.
    static platform::ConversationDispatcher dispatcher;
    return dispatcher;
}

// Queues a task on the application's event loop; dropped when there is no
// application any more (the program is ending).
void CallAfterOnApp(std::function<void()> task) {
    // The base class's instance: this library links the toolkit's base only.
    if (wxAppConsole* app = wxAppConsole::GetInstance()) {
        app->CallAfter(std::move(task));
    }
}

wxString Text(const std::string& utf8) {
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

// The size of a request's data when the connection gave 0: the terminated
// text's length with its terminator, for the two text formats that have one.
std::size_t TerminatedSize(const void* data, std::uint32_t format) {
    const char* bytes = static_cast<const char*>(data);
    if (format == 1004) {
        return std::strlen(bytes) + 1;
    }
    if (format == 1200) {
        std::size_t units = 0;
        while (bytes[2 * units] != 0 || bytes[2 * units + 1] != 0) {
            ++units;
        }
        return 2 * units + 2;
    }
    return 0;
}

} // namespace

// The layer's one callback: every transaction, answered through the current
// module instance and its current connection.
struct IPCModule {
    static platform::ConversationAnswer Call(const platform::ConversationTransaction& t) {
        using Event = platform::ConversationEvent;
        // The cast fails when there is no instance, so a transaction that arrives after the server
        // has gone is refused.
        auto* server = dynamic_cast<IPCServer*>(g_instance);
        if (!server) {
            return {};
        }
        IPCConnection* c = server->m_connection.get();
        const wxString topic = Text(t.topic);
        const wxString item = Text(t.item);
        const bool topicMatches = topic == server->m_topicName;
        // Transactions of another conversation than the current one (one that
        // outlived its connection object) reach no connection.
        const bool ours = c && c->m_conversation == t.conversation;
        switch (t.event) {
        case Event::kConnect: {
            if (c || !topicMatches) {
                return {};
            }
            std::unique_ptr<IPCConnection> accepted = server->OnAcceptConnection(topic);
            // OnAcceptConnection runs application code that may destroy this server. If the
            // instance changed meanwhile, the new connection is dropped and the connect is
            // refused.
            if (!accepted || g_instance != server) {
                return {};
            }
            accepted->m_topic = topic;
            accepted->m_server = server;
            server->m_connection = std::move(accepted);
            return {1, {}};
        }
        case Event::kConnectConfirm:
            if (!c || !topicMatches) {
                return {};
            }
            c->m_conversation = t.conversation;
            return {1, {}};
        case Event::kDisconnect:
            if (!ours) {
                return {};
            }
            c->OnDisconnect(); // may delete c
            return {1, {}};
        case Event::kExecute:
            if (!ours) {
                return {};
            }
            Receive(*c, t);
            // Executes are always handed over as format 13, whatever the transaction carries.
            // Success answers 0x8000 and a refusal answers 0.
            return {c->OnExecute(c->m_topic, c->m_receive.GetData(), c->m_receive.GetDataLen(), 13)
                        ? 0x8000u
                        : 0u,
                    {}};
        case Event::kPoke:
            if (!ours) {
                return {};
            }
            Receive(*c, t);
            c->OnPoke(c->m_topic, item, c->m_receive.GetData(), c->m_receive.GetDataLen(),
                      t.format);
            // A poke answers 0x8000 whatever OnPoke returns.
            return {0x8000, {}};
        case Event::kRequest: {
            if (!ours) {
                return {};
            }
            std::size_t size = 0;
            const void* data = c->OnRequest(c->m_topic, item, &size, t.format);
            if (!data) {
                return {};
            }
            // A size of 0 from OnRequest asks for a terminated text. In format 1004 a text of 5
            // characters gives 6 bytes, and in 1200 a text of 5 units gives 12; any other format
            // then answers with empty data.
            if (size == 0) {
                size = TerminatedSize(data, t.format);
            }
            return {1, std::string(static_cast<const char*>(data), size)};
        }
        case Event::kAdviseStart:
            return {ours && topicMatches && c->OnStartAdvise(topic, item) ? 1u : 0u, {}};
        case Event::kAdviseStop:
            return {ours && topicMatches && c->OnStopAdvise(topic, item) ? 1u : 0u, {}};
        case Event::kAdviseRequest: {
            // Answered only while Advise has data parked. The data is taken once, so a second
            // request for the same advise is refused.
            if (!ours || !c->m_adviseData) {
                return {};
            }
            std::string data(static_cast<const char*>(c->m_adviseData), c->m_adviseSize);
            c->m_adviseData = nullptr;
            return {1, std::move(data)};
        }
        }
        return {};
    }

    static void Receive(IPCConnection& c, const platform::ConversationTransaction& t) {
        // Each incoming block replaces the previous one in the connection's receive buffer, which
        // the callbacks then read in place.
        c.m_receive.SetDataLen(0);
        c.m_receive.AppendData(t.data.data(), t.data.size());
    }
};

IPCActor::~IPCActor() {
    // Cleared only for the current instance, so destroying an older object leaves a newer one in
    // place.
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

IPCServer::IPCServer() {
    g_instance = this;
    if (!m_layer) {
        platform::ConversationDispatcher dispatcher =
            Dispatcher() ? Dispatcher() : platform::ConversationDispatcher(CallAfterOnApp);
        m_layer = platform::ConversationServer::Initialize(std::move(dispatcher), &IPCModule::Call);
        m_thread = std::this_thread::get_id();
    }
}

IPCServer::~IPCServer() {
    if (m_layer && !m_serviceName.empty()) {
        m_layer->UnregisterService(m_serviceName.utf8_string());
    }
    m_connection.reset();
    m_layer.reset();
}

bool IPCServer::Create(const wxString& service, const wxString& topic) {
    if (g_instance != this) {
        return true;
    }
    // The topic is stored even when registration then fails, but the service name only once
    // registered, so the destructor unregisters only a service that was registered.
    m_topicName = topic;
    if (!m_layer || !m_layer->RegisterService(service.utf8_string())) {
        return false;
    }
    m_serviceName = service;
    return true;
}

std::unique_ptr<IPCConnection> IPCServer::OnAcceptConnection(const wxString&) {
    return std::make_unique<IPCConnection>();
}

void IPCServer::SetDispatcher(platform::ConversationDispatcher dispatcher) {
    Dispatcher() = std::move(dispatcher);
}

IPCActor* IPCServer::CurrentInstance() {
    return g_instance;
}
