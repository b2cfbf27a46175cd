// What the game start flow asks of the main window beyond LauncherView: the
// hand-shake worker, the watched game process, the two timers and the
// window's visibility. The window implements it with the toolkit; flow tests
// with a recording fake.
#pragma once

#include "launcher/src/core/notice_service_name_thread.h"

#include <memory>
#include <wx/string.h>

class GameStartPort {
public:
    virtual ~GameStartPort() = default;

    // Creates and starts the hand-shake worker with the window as its owner.
    // False when the thread could not be created (the worker kit has then
    // recorded 0x55 and logged "Can't create thread!").
    virtual bool StartHandshakeWorker(const wxString& serviceName,
                                      std::shared_ptr<HandshakeControl> control) = 0;
    // Starts `gamePath` with the one argument "/startgame", asynchronously, as
    // the watched game process. Its process id, or 0 when it didn't start.
    virtual long LaunchGame(const wxString& gamePath) = 0;

    virtual void HideWindow() = 0;
    // Closes the main window and thereby the launcher; `force`: no veto.
    virtual void CloseWindow(bool force) = 0;

    // The periodic check timer and the close timer.
    virtual void StartCheckTimer(int periodMs) = 0;
    virtual void StopCheckTimer() = 0;
    virtual void StartCloseTimer(int periodMs) = 0;
    virtual void StopCloseTimer() = 0;
};
