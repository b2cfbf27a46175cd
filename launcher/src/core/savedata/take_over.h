// The take-over of an earlier title's cloud save: the list and the download
// of slot 1 of that title's product, the checks of the reply, and the file
// "g00.sav" of its archive written as "t00.sav" into the save folder.
//
// TakeOverSaveData is the blocking work (any thread, no registry), which
// TakeOverThread runs as a job; TakeOverFlow (take_over_flow.h) is the GUI
// thread's part.
#pragma once

#include "common/http/failure_cause.h"
#include "common/http/plain_request.h"
#include "common/worker/cancel_flag.h"
#include "launcher/src/core/savedata/save_data_view.h"

#include <cstdint>
#include <functional>
#include <string>
#include <wx/string.h>

// The earlier titles' products on the service.
constexpr char kTakeOverProduct3[] = "5";
constexpr char kTakeOverProduct3Plus[] = "7";

// The result codes 0-5 and 7 and what they mean to the player; 6 and anything
// else shows the message of code 2.
enum class TakeOverResult : int {
    kDone = 0,            // "t00.sav" written, or the archive had no top-level "g00.sav"
    kHostNotResolved = 1, // either request
    kRequestFailed = 2,   // no connection, a transfer error, an error status
    kRefused = 3,         // a return code other than 0, or a list reply that can't be read
    kNoSaveData = 4,      // the list names no save data
    kBroken = 5,          // the download, its digest, its payload or its archive is unusable
    kWriteFailed = 6,     // "t00.sav" couldn't be written; the old one is as it was
    kDiskFull = 7,        // the same for lack of space (ENOSPC, EDQUOT)
};

// The caption, text and icon of a result's message box.
struct TakeOverMessage {
    wxString caption;
    wxString text;
    SaveDataPrompts::Icon icon;
};
TakeOverMessage TakeOverMessageOf(TakeOverResult result);

// The states the work reports to its callback: 0 started, 1 list received,
// 4 failed.
enum class TakeOverState : int { kStarted = 0, kListReceived = 1, kFailed = 4 };

// A plain GET of `path` that gives up once `cancel` is set and, when it fails,
// says why in `failure` (tests give a fake; the default is the service's).
using TakeOverGet = std::function<sr::http::PlainOutcome(
    const std::string& path, wxMemoryBuffer& reply, const sr::CancelFlag& cancel,
    sr::http::NetFailure& failure)>;

// What to take over and where to: the earlier title's product, the player's
// session, the save folder (created when missing), and the bound of the
// "g00.sav" read into memory.
struct TakeOverRequest {
    wxString product;
    wxString sessionKey;
    wxString userId;
    wxString saveFolder;
    std::uint64_t maxEntryBytes = 0;
};

// Runs the take-over. Writing "t00.sav" is its commit point: once `cancel` is
// set the requests give up and the file is never written; a cancel that comes
// while it is written waits for it. `appError` receives the application error
// code the failure leaves (87 when the download request failed), 0 otherwise;
// `failure`, when given, why a request failed (its cause stays kNone otherwise).
TakeOverResult TakeOverSaveData(const TakeOverRequest& request, const TakeOverGet& get,
                                const sr::CancelFlag& cancel,
                                const std::function<void(TakeOverState)>& onState, int& appError,
                                sr::http::NetFailure* failure = nullptr);
