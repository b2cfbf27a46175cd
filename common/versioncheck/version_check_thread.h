// The version check: a detached worker that digests the installed game
// executable, asks the web service for the next patch and hands the answer to
// its owner. Both programs use it: the launcher before the sign-in, the
// updater before it downloads anything. The service alone decides whether a
// newer version exists; the worker compares nothing.
#pragma once

#include "common/endpoints/service_calls.h"
#include "common/worker/owner_link.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <wx/string.h>
#include <wx/thread.h>

// Identifier of the version check's wxEVT_THREAD notifications.
constexpr int kVersionCheckEventId = 6000;

// What a notification's GetInt() says. The notifications of one check are
// Started, then exactly one of the other three.
enum VersionCheckNotice : int {
    kVersionCheckStarted = 1,
    // No file at the executable path: nothing was sent and the application
    // error state is untouched.
    kVersionCheckNoExecutable = 2,
    // Host not resolved, request failed, reply unusable or a key missing: the
    // application error state holds 86, 87, 88 or 89.
    kVersionCheckFailed = 3,
    // GetExtraLong(): the reply's return_code (0 current, 1 a newer version,
    // 3 an executable that the service doesn't know). GetString(): md5 ","
    // version "," url of the reply.
    kVersionCheckAnswered = 4,
};

class VersionCheckThread : public wxThread {
public:
    // Performs the exchange for the executable's digest and fills the reply;
    // records a failure in the application error state. The default is the
    // service call; tests put a fake in its place.
    using CheckCall = std::function<sr::endpoints::CallResult(
        const wxString& executableMd5, sr::endpoints::NextPatchReply& reply)>;

    // Create with new and start with Run(); the object deletes itself when the
    // check ends. If Run() fails the thread never started and the caller
    // deletes the object. The owner gets every notification through `owner`.
    VersionCheckThread(
        std::shared_ptr<sr::OwnerLink> owner, const wxString& executablePath,
        CheckCall checkNextPatch = [](auto&... a) { return sr::endpoints::CheckNextPatch(a...); });

protected:
    ExitCode Entry() override;

private:
    // The request for the 32-digit digest; fills the return code and the
    // result text. True only when the reply held all four keys.
    bool StartVersionCheck(const wxString& executableMd5);

    void Notify(VersionCheckNotice what, long extra = 0, const wxString& text = wxString());

    std::shared_ptr<sr::OwnerLink> m_owner;
    std::int32_t m_returnCode = -1;
    wxString m_result;
    wxString m_executablePath;
    CheckCall m_checkNextPatch;
};
