#include "launcher/src/core/http_session_release.h"

void ReleaseHttpSession() {
    // The HTTP layer keeps no process-wide session yet; when it gets one
    // (HttpSession), its release goes here and nowhere else.
}
