// The program's conversation service for the game start: GameLinkServer onto
// the process-wide MyServer. The server is made when the service is created
// (not before, so a run that never starts the game opens no layer) and
// deleted by Destroy, which also runs the disconnect handlers once more when
// a conversation is still open: the game start flow calls it while it and the
// window's timers still exist.
//
// Everything runs on the GUI thread.
#pragma once

#include "launcher/src/core/game/game_link_server.h"

class MyServer;

class MyServerGameLink : public GameLinkServer {
public:
    ~MyServerGameLink() override;

    bool Create(const wxString& serviceName, const wxString& topic) override;
    void AddConnectHandler(Handler handler) override;
    void AddDisconnectHandler(Handler handler) override;
    bool HasConnection() const override;
    bool SendRandomTestWord() override;
    void Destroy() override;
    void SetResultSink(GameResultSink* sink) override;

private:
    // The server, made on first use; null again after Destroy.
    MyServer& Server();

    MyServer* m_server = nullptr;
    GameResultSink* m_sink = nullptr;
};
