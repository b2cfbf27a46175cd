// The take-over of an earlier title's cloud save: the list and the download
// of slot 1 of that title's product, the checks of the reply, and the file
// "g00.sav" of its archive written as "t00.sav" into the save folder.
//
// TakeOverSaveData is the worker's part (any thread, blocking, no registry);
// TakeOverFlow is the GUI thread's: the question, the wait behind a progress
// window the player can't cancel, and the message of the result.
#pragma once

#include "common/http/plain_request.h"
#include "launcher/src/core/save_data_view.h"

#include <cstdint>
#include <functional>
#include <string>
#include <wx/string.h>

// The earlier titles' products on the service.
constexpr char kTakeOverProduct3[] = "5";
constexpr char kTakeOverProduct3Plus[] = "7";

// The result codes 0-5 and what they mean to the player; 6 and anything else
// shows the message of code 2.
enum class TakeOverResult : int {
    kDone = 0,            // "t00.sav" written, or the archive had no top-level "g00.sav"
    kHostNotResolved = 1, // either request
    kRequestFailed = 2,   // no connection, a transfer error, an error status
    kRefused = 3,         // a return code other than 0, or a list reply that can't be read
    kNoSaveData = 4,      // the list names no save data
    kBroken = 5,          // the download, its digest, its payload or its archive is unusable
    kWriteFailed = 6,     // "t00.sav" couldn't be written; the old one is as it was
};

// The caption, text and icon of a result's message box.
struct TakeOverMessage {
    wxString caption;
    wxString text;
    SaveDataPrompts::Icon icon;
};
TakeOverMessage TakeOverMessageOf(TakeOverResult result);

// The worker's states for its callback: 0 started, 1 list received, 4 failed.
enum class TakeOverState : int { kStarted = 0, kListReceived = 1, kFailed = 4 };

// A plain GET of `path` (tests give a fake; the default is the service's).
using TakeOverGet =
    std::function<sr::http::PlainOutcome(const std::string& path, wxMemoryBuffer& reply)>;

// Runs the take-over for `product` into `saveFolder` (created when missing).
// `maxEntryBytes` bounds the "g00.sav" read into memory.
TakeOverResult TakeOverSaveData(const wxString& product, const wxString& sessionKey,
                                const wxString& userId, const wxString& saveFolder,
                                std::uint64_t maxEntryBytes, const TakeOverGet& get,
                                const std::function<void(TakeOverState)>& onState);

class TakeOverFlow {
public:
    TakeOverFlow(SaveDataPrompts& view, const wxString& sessionKey, const wxString& userId,
                 TakeOverGet get);
    // Asks, runs the take-over asynchronously behind the wait and shows the
    // result. The save folder is looked up when the player said yes.
    void Run(const wxString& product);
    // The result of the last run (kDone before any).
    TakeOverResult Result() const { return m_result; }

private:
    SaveDataPrompts& m_view;
    wxString m_sessionKey;
    wxString m_userId;
    TakeOverGet m_get;
    TakeOverResult m_result = TakeOverResult::kDone;
};
