#include "launcher/src/core/http_session_release.h"

#include "common/http/http_session.h"

void ReleaseHttpSession() { sr::http::HttpSession::DestroyInstance(); }
