/*
 * Keeps one replaceable sign-in call and one version check call in function-local statics. Each
 * getter hands out the override when one is set, or else a lambda that forwards its arguments to
 * the service endpoint.
 */
#include "launcher/src/ui/worker_calls.h"

#include <utility>

namespace {

AccountCheckThread::SignInCall& SignInOverride() {
    static AccountCheckThread::SignInCall call;
    return call;
}

VersionCheckThread::CheckCall& VersionCheckOverride() {
    static VersionCheckThread::CheckCall call;
    return call;
}

} // namespace

AccountCheckThread::SignInCall SignInCallForWorkers() {
    if (SignInOverride()) {
        return SignInOverride();
    }
    // A generic lambda, so every argument passes by reference, unchanged, to
    // sr::endpoints::SignIn.
    return [](auto&... a) { return sr::endpoints::SignIn(a...); };
}

VersionCheckThread::CheckCall VersionCheckCallForWorkers() {
    if (VersionCheckOverride()) {
        return VersionCheckOverride();
    }
    return [](auto&... a) { return sr::endpoints::CheckNextPatch(a...); };
}

void SetSignInCallForTesting(AccountCheckThread::SignInCall call) {
    SignInOverride() = std::move(call);
}

void SetVersionCheckCallForTesting(VersionCheckThread::CheckCall call) {
    VersionCheckOverride() = std::move(call);
}
