// The sign-in exchange: POSTed over the secure transport as the form field
// "data" to "/products/27/sign_in.mpac".
#pragma once

#include "common/endpoints/reply_map.h"

#include <cstddef>
#include <cstdint>
#include <wx/buffer.h>
#include <wx/string.h>

namespace sr::endpoints {

constexpr char kSignInPath[] = "/products/27/sign_in.mpac";

// Bounds of the reply's texts, in characters. The user name becomes the
// window title, a registry value and the name of the user's data folder; the
// service's own names are far shorter. The session key goes into the path of
// every later request; the service's keys are a few dozen characters.
constexpr std::size_t kMaxUserNameChars = 256;
constexpr std::size_t kMaxSessionKeyChars = 1024;

struct SignInReply {
    // 0 signed in; 3 and 4 no such user or a wrong password; others refused.
    std::int32_t returnCode = -1;
    wxString sessionKey;
    wxString userName;
};

// The map {machine_name, name, password}, each text UTF-8. An unknown
// computer name goes out as an empty raw.
wxMemoryBuffer BuildSignInRequest(const wxString& name, const wxString& password,
                                  const wxString& machineName);

// Reads return_code, session_key and user_name, in that order. True only when
// all three were there; a reply without one of them must not be used. A text
// over its bound counts as missing (code 89).
bool ReadSignInReply(const void* data, std::size_t size, SignInReply& reply, ReadStatus& status);

} // namespace sr::endpoints
