// A conversation service that registers nothing: what the game start uses
// when its services carry none (tests of the other flows). A game that
// completes the pipe hand-shake finds no service, never connects, and the
// launcher closes at its first check, as it does for any game that stays
// silent.
#pragma once

#include "launcher/src/core/game/game_link_server.h"

class PlaceholderGameLinkServer : public GameLinkServer {
public:
    bool Create(const wxString& serviceName, const wxString& topic) override;
    void AddConnectHandler(Handler) override {}
    void AddDisconnectHandler(Handler) override {}
    bool HasConnection() const override { return false; }
    bool SendRandomTestWord() override { return true; }
    void Destroy() override {}
};
