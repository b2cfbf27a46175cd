/*
 * Runs the take-over on the job's own thread. The constructor stores deep copies of the request's
 * texts. Entry calls TakeOverSaveData with the job's cancellation and turns its progress callbacks
 * into kStarted and kListReceived notices. It ends with one kFinished notice that carries the
 * result, the app error and the network cause.
 */
#include "launcher/src/core/savedata/take_over_job.h"

#include <utility>

namespace {

// Deep copies: the texts cross to the job's thread.
TakeOverRequest Cloned(const TakeOverRequest& request) {
    return {request.product.Clone(), request.sessionKey.Clone(), request.userId.Clone(),
            request.saveFolder.Clone(), request.maxEntryBytes};
}

} // namespace

TakeOverThread::TakeOverThread(std::shared_ptr<sr::OwnerLink> owner, const TakeOverRequest& request,
                               TakeOverGet get)
    : Job(std::move(owner), 0), m_request(Cloned(request)), m_get(std::move(get)) {}

wxThread::ExitCode TakeOverThread::Entry() {
    int appError = 0;
    sr::http::NetFailure failure;
    const TakeOverResult result = TakeOverSaveData(
        m_request, m_get, Cancellation(),
        [this](TakeOverState state) {
            switch (state) {
            case TakeOverState::kStarted:
                Send<TakeOverJobState::kStarted>();
                break;
            case TakeOverState::kListReceived:
                Send<TakeOverJobState::kListReceived>();
                break;
            case TakeOverState::kFailed: // the final notice says how
                break;
            }
        },
        appError, &failure);
    // Sent whatever the outcome, because kFinished is the only state in kEnds. The owner learns
    // the result only from this notice.
    Send<TakeOverJobState::kFinished>({result, appError, failure});
    return 0;
}
