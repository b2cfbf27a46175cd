// The one place where the launcher gives back the HTTP layer's process-wide
// session (its plain client and cookie jar) at exit. MyApp::OnExit calls it
// after libcurl's clean-up and the socket layer's shut-down.
#pragma once

// Releases the process-wide HTTP session if one was created; safe to call when
// none was. Call once, on the GUI thread, after every worker has ended.
void ReleaseHttpSession();
