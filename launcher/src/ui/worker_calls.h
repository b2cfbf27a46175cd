// The service calls that the main window's workers make. The window asks here
// instead of naming the service calls itself, so that tests can answer the
// sign-in and the version check without a service (the same way
// browser_launch.h stands in for the browser).
#pragma once

#include "common/versioncheck/version_check_thread.h"
#include "launcher/src/core/account_check_thread.h"

// The calls to hand to the next worker. GUI thread only; each worker keeps the
// copy it was given, so a replacement affects only workers started later.
AccountCheckThread::SignInCall SignInCallForWorkers();
VersionCheckThread::CheckCall VersionCheckCallForWorkers();

// Replace the calls for tests; an empty function restores the service call. A
// replacement runs on the worker's thread.
void SetSignInCallForTesting(AccountCheckThread::SignInCall call);
void SetVersionCheckCallForTesting(VersionCheckThread::CheckCall call);
