// Fixture of the updater's end-to-end tests: an installation at 1.0.0 with
// the real updater, patches on the reference service (made by the patch
// builder or written by the test), the updater handed over to by the real
// launcher or started as the launcher would start it, and what the updater
// leaves for the launcher when it ends.
#pragma once

#include "tests/e2e/launcher_fixture.h"

#include <map>
#include <string>
#include <vector>

namespace sr_e2e {

extern const char kUpdaterWindow[];
extern const char kVersionRequest[];

// The lines of the updater's log box.
extern const char kStartLine[];
extern const char kCheckLine[];
extern const char kCheckingLine[]; // as the status log writes it
extern const char kNewerLine[];
extern const char kDownloadLine[];
extern const char kApplyLine[];

class UpdaterE2eTest : public LauncherE2eTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The service and an installation at 1.0.0 with the real updater; the
    // service doesn't know the game yet.
    void PrepareVersionOne();
    // A patch from `from` to `to` on the service; `to` becomes known.
    void AddPatch(const std::string& from, const std::string& to);
    // Makes `version` the current version on the service.
    void MakeCurrent(const std::string& version);
    // A patch from `from` to `to` that writes half of the game, waits until
    // the file `go` exists and then writes the rest (patchbuilder two-step).
    void AddTwoStepPatch(const std::string& from, const std::string& to, const std::string& go);
    // A patch of the given program text from `from` to `to`.
    void AddPatchProgram(const std::string& from, const std::string& to,
                         const std::string& program);
    // Starts the service with its patch files paced to `patchBytesPerSecond`
    // and each version check's answer held back `versionDelayMs` (0: not
    // slowed).
    testing::AssertionResult StartSlowService(int patchBytesPerSecond, int versionDelayMs = 0);
    // Starts the service so that the first transfer of a patch file ends the
    // connection after `percent` % of it.
    testing::AssertionResult StartCuttingService(int percent);
    // The updater's folder of partial patches (XDG_CACHE_HOME is the test's).
    static std::string PatchCache();

    // Runs the patch builder; the digest it prints.
    std::string Build(std::vector<std::string> args);

    // The lines the updater put in its log box, in order (the status log
    // writes a line break inside a text as "\n").
    std::vector<std::string> LogBoxLines() const;
    bool Logged(const std::string& text) const;
    int TimesLogged(const std::string& text) const;

    static std::string InstalledVersion();

    // The launcher hands over after its version check found a patch.
    void HandOver(std::string* updater);
    // Starts the updater as the launcher does (the launcher's path as its
    // argument, the installation as its working directory) and gives its
    // window.
    void StartUpdater(std::string* window);
    ChildProcess& Updater() { return m_updater; }

    // Presses the updater's focused button once the run has ended.
    void CloseWhenEnded(const std::string& updater, const std::string& lastLine);
    // Presses the updater's focused button ("キャンセル") and answers the
    // question with its default button, Yes.
    void CancelWithYes(const std::string& updater);

    // After a run that ended interrupted (code 97): the launcher comes back
    // at `version` and, with the flag set, skips its version check once, so
    // the service saw `versionChecks` checks in all.
    void ExpectHandedBackSkippingTheCheck(const std::string& version, int versionChecks);

    std::map<std::string, std::string> m_md5; // version -> game.exe digest

private:
    ChildProcess m_updater;
};

} // namespace sr_e2e
