// What the game start needs of the conversation service that the running game
// talks to: register it under the hand-shake's name, learn when the game's
// conversation begins and ends, and send the periodic check word. The window's
// flow programs against this port; the program supplies the real service (an
// adapter onto the conversation layer's server object), tests a fake.
//
// Every call, and every handler, runs on the GUI thread.
#pragma once

#include <functional>
#include <wx/string.h>

class GameResultSink;

class GameLinkServer {
public:
    using Handler = std::function<void()>;

    virtual ~GameLinkServer() = default;

    // Registers the service `serviceName` with the topic `topic`; false when
    // it could not be registered (the caller goes on: the game then finds no
    // service and the first check closes the launcher).
    virtual bool Create(const wxString& serviceName, const wxString& topic) = 0;
    // Called when the game opens its conversation / when it ends.
    virtual void AddConnectHandler(Handler handler) = 0;
    virtual void AddDisconnectHandler(Handler handler) = 0;
    // True while a conversation is open.
    virtual bool HasConnection() const = 0;
    // Sends a new check word on the open conversation; false when the
    // previous one is still unanswered.
    virtual bool SendRandomTestWord() = 0;
    // Ends an open conversation and unregisters the service. Safe to call
    // more than once and before Create.
    virtual void Destroy() = 0;
    // Where the game's poked results go (not owned; null drops them); the
    // caller clears it before the sink goes. A service that takes no
    // results ignores it.
    virtual void SetResultSink(GameResultSink*) {}
};
