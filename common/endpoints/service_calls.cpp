/*
 * Carries out each service call. The call builds its path or request, sends it (sign-in over the
 * secure post, the others over the plain transport), then reads the reply body with that call's
 * message reader. Every outcome folds into a CallResult of a kind and an application error code,
 * with the transport's failure detail when the request itself failed. Building failures stop
 * before any network use, and cancel is passed down to the transport.
 */
#include "common/endpoints/service_calls.h"

#include "common/app_error.h"
#include "common/http/plain_request.h"
#include "common/http/secure_post.h"

#include <wx/log.h>

namespace sr::endpoints {
namespace {

// This is the common signature of the Read*Reply functions, which lets Exchange and ReadBody take
// any of them.
template <typename Reply> using Reader = bool (*)(const void*, std::size_t, Reply&, ReadStatus&);

CallResult Failed(int code, const http::NetFailure& failure = http::NetFailure()) {
    // Only kErrHostNotResolved gets its own kind; every other code becomes kRequestFailed.
    return {code == kErrHostNotResolved ? CallResult::kHostNotResolved : CallResult::kRequestFailed,
            code, failure};
}

CallResult Unbuildable(const char* call) {
    // Logged at status level. The code is kErrRequestFailed even though nothing was sent.
    wxLogStatus("%s: a value can't be put into the request", call);
    return Failed(kErrRequestFailed);
}

// Reads a reply body and records what the reader found.
template <typename Reply>
CallResult ReadBody(const wxMemoryBuffer& body, Reader<Reply> read, Reply& reply) {
    ReadStatus status;
    // The reader alone decides usability, while status.code travels separately. For example, a
    // download whose digest mismatches returns true, so the result is kDone with code 96.
    const bool usable = read(body.GetData(), body.GetDataLen(), reply, status);
    return {usable ? CallResult::kDone : CallResult::kReplyUnusable, status.code};
}

// A plain GET (no request body) or POST, then the reading of its reply.
template <typename Reply>
CallResult Exchange(const std::string& path, const wxMemoryBuffer* request, Reader<Reply> read,
                    Reply& reply, const CancelFlag& cancel) {
    wxMemoryBuffer body;
    http::NetFailure failure;
    // A null request means GET. Either way the reply is bounded by kMaxReplyBytes.
    const http::PlainOutcome outcome =
        request ? http::PlainPost(path, *request, body, cancel, http::kMaxReplyBytes, &failure)
                : http::PlainGet(path, body, cancel, http::kMaxReplyBytes, &failure);
    switch (outcome) {
    case http::PlainOutcome::kBody:
        return ReadBody(body, read, reply);
    case http::PlainOutcome::kHostNotResolved:
        return Failed(kErrHostNotResolved, failure);
    case http::PlainOutcome::kRequestFailed:
        return Failed(kErrRequestFailed, failure);
    }
    // Reached only by an outcome value outside the three cases handled above.
    return Failed(kErrRequestFailed, failure);
}

} // namespace

CallResult SignIn(const wxString& caBundlePath, const wxString& name, const wxString& password,
                  const wxString& machineName, SignInReply& reply, const CancelFlag& cancel) {
    wxMemoryBuffer body;
    http::NetFailure failure;
    // SecurePost reports only success or failure, so sign-in never yields kHostNotResolved.
    if (!http::SecurePost(caBundlePath, kSignInPath,
                          BuildSignInRequest(name, password, machineName), body, cancel,
                          http::kMaxReplyBytes, &failure)) {
        return Failed(kErrRequestFailed, failure);
    }
    return ReadBody<SignInReply>(body, ReadSignInReply, reply);
}

CallResult CheckNextPatch(const wxString& executableMd5, NextPatchReply& reply,
                          const CancelFlag& cancel) {
    std::string path;
    if (!NextPatchPath(executableMd5, path)) {
        return Unbuildable("CheckNextPatch");
    }
    return Exchange<NextPatchReply>(path, nullptr, ReadNextPatchReply, reply, cancel);
}

CallResult ListSaveData(const wxString& product, const wxString& sessionKey, const wxString& userId,
                        SaveDataListReply& reply, const CancelFlag& cancel) {
    std::string path;
    if (!SaveDataListPath(product, sessionKey, userId, path)) {
        return Unbuildable("ListSaveData");
    }
    return Exchange<SaveDataListReply>(path, nullptr, ReadSaveDataListReply, reply, cancel);
}

CallResult DownloadSaveData(const wxString& product, const wxString& sessionKey,
                            const wxString& userId, SaveDownloadReply& reply,
                            const CancelFlag& cancel) {
    std::string path;
    if (!SaveDownloadPath(product, sessionKey, userId, path)) {
        return Unbuildable("DownloadSaveData");
    }
    return Exchange<SaveDownloadReply>(path, nullptr, ReadSaveDownloadReply, reply, cancel);
}

CallResult UploadSaveData(const wxString& product, const wxString& sessionKey,
                          const wxMemoryBuffer& package, SaveUploadReply& reply,
                          const CancelFlag& cancel) {
    std::string path;
    wxMemoryBuffer request;
    // The request map fails only when no MD5 can be computed. Either failure counts as
    // unbuildable.
    if (!SaveUploadPath(product, path) || !BuildSaveUploadRequest(sessionKey, package, request)) {
        return Unbuildable("UploadSaveData");
    }
    // Passing a request makes Exchange POST it rather than GET.
    return Exchange<SaveUploadReply>(path, &request, ReadSaveUploadReply, reply, cancel);
}

} // namespace sr::endpoints
