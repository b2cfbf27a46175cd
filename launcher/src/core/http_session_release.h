// The launcher's part in the HTTP layer's life at exit. MyApp::OnExit first
// waits for a request still in progress (a worker whose wait the user
// aborted may still be inside libcurl), then cleans the libraries up, then
// releases the process-wide session (its plain client and cookie jar).
#pragma once

// Waits a bounded time until no request is in progress; logs when it gives up.
void WaitForRequestsToEnd();

// Releases the process-wide HTTP session if one was created; safe to call when
// none was. Call once, on the GUI thread, after WaitForRequestsToEnd.
void ReleaseHttpSession();
