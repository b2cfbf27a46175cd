/*
 * Builds the three flows and tears them down in the order the run's end needs: the game start ends
 * first, then the results pool is saved, then the start-up sequence is released before the sign-in
 * it was built around.
 */
#include "launcher/src/core/launcher_controller.h"

#include "common/registry_store.h"
#include "launcher/src/core/user_folders.h"

#include <utility>

// Members initialize in declaration order, so m_signIn exists before the start-up sequence
// receives *m_signIn.
LauncherController::LauncherController(LauncherView& view, GameStartPort& port,
                                       const LauncherServices& services,
                                       const InstallLayout& layout, const wxString& baseTitle,
                                       const wxString& ownPath)
    : m_signIn(std::make_unique<SignInFlow>(view, services, layout.caBundlePath, baseTitle)),
      m_startup(std::make_unique<StartupSequence>(view, services, *m_signIn, layout, ownPath)),
      m_game(std::make_unique<GameStartFlow>(view, port, services)) {}

LauncherController::~LauncherController() {
    EndGameStart();
    m_startup->SaveResultsPool();
    m_startup.reset();
    m_signIn.reset();
}

void LauncherController::EndGameStart() {
    if (m_game) {
        m_game->EndService();
        m_game.reset();
    }
}

std::optional<SaveDataSession> LauncherController::DataSession() const {
    SaveDataSession session;
    // No session while no user name is stored; an offline run gives an empty session key.
    if (!ReadRegValue("LastSignInUser", session.userName) || session.userName.empty()) {
        return std::nullopt;
    }
    GetSaveFolder(session.saveFolder);
    session.sessionKey = m_signIn->SessionKey();
    return session;
}
