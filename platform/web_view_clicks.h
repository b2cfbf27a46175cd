// The pointer over a web view, as the view's engine reports it: the link under
// the pointer whenever that changes, and each release of a mouse button over
// the view, reported before the view follows a link for it. The toolkit's
// navigation event doesn't tell a click from a page's script; these let the
// caller tell (launcher/src/ui/web_view_clicks.h).
#pragma once

#include <functional>
#include <memory>

class wxString;
class wxWebView;

namespace platform {

class WebViewPointerHooks {
public:
    // The link under the pointer; empty when there is none.
    using LinkChanged = std::function<void(const wxString& link)>;
    using ButtonReleased = std::function<void()>;

    // Hooks `view`, which must outlive the hooks; without a view (or with an
    // engine that doesn't report) nothing is ever reported. Both functions run
    // on the GUI thread.
    WebViewPointerHooks(wxWebView* view, LinkChanged linkChanged, ButtonReleased released);
    ~WebViewPointerHooks();
    WebViewPointerHooks(const WebViewPointerHooks&) = delete;
    WebViewPointerHooks& operator=(const WebViewPointerHooks&) = delete;

    struct Native; // the back end's hold on the view's signals

private:
    LinkChanged m_linkChanged;
    ButtonReleased m_released;
    std::unique_ptr<Native> m_native;
};

} // namespace platform
