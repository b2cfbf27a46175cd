// Each exchange with the web service, from the request to the read reply, as
// one call for the workers. A call's result carries the application error code
// of what went wrong: 86 host not resolved, 87 request failed (or a value that
// can't be put into the request), 88 reply not a MessagePack map, 89 a required
// key missing, 96 a downloaded body that doesn't match its digest. Nothing is
// written to the process-wide error state: the worker hands the code on in its
// notice, and the owner records it where the player is told. A transport
// failure (86, 87) also carries its cause and the peer (CallResult::failure).
//
// Calls block; run them on a worker thread, one at a time (see HttpSession).
// Each ends early, as kRequestFailed with 87, once `cancel` is set.
#pragma once

#include "common/endpoints/next_patch_message.h"
#include "common/endpoints/save_data_list_message.h"
#include "common/endpoints/save_download_message.h"
#include "common/endpoints/save_upload_message.h"
#include "common/endpoints/sign_in_message.h"
#include "common/http/failure_cause.h"
#include "common/worker/cancel_flag.h"

#include <utility>

namespace sr::endpoints {

// This game's product identifier on the service.
constexpr char kGameProduct[] = "27";

// How a call ended, and the code of its failure (0 when there was none; a
// kDone of the save data calls may carry 89 or 96, see below). It converts to
// its status, so callers switch over it as over an enumeration.
struct CallResult {
    enum Status {
        kDone,            // the reply was read and can be used (see each call)
        kHostNotResolved, // plain transport only
        kRequestFailed,
        kReplyUnusable, // not MessagePack, or a sign-in / version reply without a key
    };

    CallResult(Status s, int code = 0)
        : status(s), appError(code) {} // NOLINT: a status is a result
    CallResult(Status s, int code, http::NetFailure why)
        : status(s), appError(code), failure(std::move(why)) {}
    operator Status() const { return status; } // NOLINT: see above

    Status status;
    int appError;
    // Why the transport failed (kHostNotResolved, kRequestFailed); kNone
    // otherwise.
    http::NetFailure failure;
};

// Sign-in over the secure transport, checked against the CA bundle at
// `caBundlePath`. kDone only when the reply held all three keys.
CallResult SignIn(const wxString& caBundlePath, const wxString& name, const wxString& password,
                  const wxString& machineName, SignInReply& reply,
                  const sr::CancelFlag& cancel = sr::CancelFlag::Never());

// Version check for the installed executable's digest. kDone only when the
// reply held all four keys.
CallResult CheckNextPatch(const wxString& executableMd5, NextPatchReply& reply,
                          const sr::CancelFlag& cancel = sr::CancelFlag::Never());

// The save data calls are kDone as soon as the reply is a MessagePack map, even
// with a key missing (89 carried) or, for the download, a body whose digest
// didn't match (96 carried, no body): the caller judges the values it got.
CallResult ListSaveData(const wxString& product, const wxString& sessionKey, const wxString& userId,
                        SaveDataListReply& reply,
                        const sr::CancelFlag& cancel = sr::CancelFlag::Never());
CallResult DownloadSaveData(const wxString& product, const wxString& sessionKey,
                            const wxString& userId, SaveDownloadReply& reply,
                            const sr::CancelFlag& cancel = sr::CancelFlag::Never());
CallResult UploadSaveData(const wxString& product, const wxString& sessionKey,
                          const wxMemoryBuffer& package, SaveUploadReply& reply,
                          const sr::CancelFlag& cancel = sr::CancelFlag::Never());

} // namespace sr::endpoints
