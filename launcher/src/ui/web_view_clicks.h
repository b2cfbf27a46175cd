// Tells a navigation of the web view that the player started with a click
// from one that the page's scripts started. The toolkit's navigation event
// doesn't say (with WebKitGTK it reports every navigation the same way), so
// the view's own pointer is watched (platform/web_view_clicks.h): the link
// under the pointer, as the engine reports it while the pointer moves, and the
// moment a mouse button is released over the view. A navigation counts as
// clicked when it goes to the link that was under the pointer at a release
// shortly before.
#pragma once

#include "platform/web_view_clicks.h"

#include <chrono>
#include <wx/string.h>
#include <wx/webview.h>

class WebViewClickWatch {
public:
    // How long after the release a navigation may still come from it.
    static constexpr std::chrono::milliseconds kClickWindow{2000};

    // Watches `view`, which must outlive the watch; without a view (or with
    // a back end that doesn't report the pointer) no click is ever reported.
    explicit WebViewClickWatch(wxWebView* view);
    WebViewClickWatch(const WebViewClickWatch&) = delete;
    WebViewClickWatch& operator=(const WebViewClickWatch&) = delete;

    // True when `address` is the link the player clicked last, within the
    // click window; a click counts for one navigation only.
    bool TakeClick(const wxString& address);

    // Called from the view's pointer hooks (GUI thread).
    void OnLinkUnderPointer(const wxString& link);
    void OnButtonReleased();

private:
    wxString m_linkUnderPointer;
    wxString m_clickedLink;
    std::chrono::steady_clock::time_point m_clickedAt;
    platform::WebViewPointerHooks m_hooks; // last: unhooked before the rest goes
};
