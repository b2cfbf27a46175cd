#include "common/app_error.h"

#include <mutex>

namespace sr {
namespace {

std::mutex g_lock;
int g_code = kErrNone;
wxString g_text;

}  // namespace

void SetAppError(int code, const wxString& text) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_code = code;
    // A deep copy: wxString's buffer must not be shared across threads.
    g_text = wxString(text.wc_str());
}

int GetAppErrorCode() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_code;
}

wxString GetAppErrorText() {
    std::lock_guard<std::mutex> guard(g_lock);
    return wxString(g_text.wc_str());
}

}  // namespace sr
