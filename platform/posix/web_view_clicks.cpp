#include "platform/web_view_clicks.h"

#include <glib-object.h>
#include <wx/string.h>
#include <wx/webview.h>

namespace platform {

// The WebKitWebView, a GObject, and the handlers connected to its signals.
struct WebViewPointerHooks::Native {
    void* view = nullptr;
    unsigned long hoverHandler = 0;
    unsigned long releaseHandler = 0;
    const LinkChanged* linkChanged = nullptr;
    const ButtonReleased* released = nullptr;
};

namespace {

using Native = WebViewPointerHooks::Native;

// "mouse-target-changed" (WebKitWebView*, WebKitHitTestResult*, guint, gpointer):
// the hit test result is a GObject whose "link-uri" property names the link
// under the pointer (null when there is none).
void OnMouseTargetChanged(GObject*, GObject* hitTest, guint, gpointer native) {
    gchar* uri = nullptr;
    g_object_get(hitTest, "link-uri", &uri, nullptr);
    (*static_cast<Native*>(native)->linkChanged)(uri ? wxString::FromUTF8(uri) : wxString());
    g_free(uri);
}

// "button-release-event" (GtkWidget*, GdkEventButton*, gpointer): runs before
// WebKit's own handling of the release, which is what follows the link.
gboolean OnButtonRelease(GObject*, gpointer, gpointer native) {
    (*static_cast<Native*>(native)->released)();
    return FALSE; // the view handles the release as usual
}

} // namespace

WebViewPointerHooks::WebViewPointerHooks(wxWebView* view, LinkChanged linkChanged,
                                         ButtonReleased released)
    : m_linkChanged(std::move(linkChanged)), m_released(std::move(released)),
      m_native(std::make_unique<Native>()) {
    if (!view) {
        return;
    }
    void* native = view->GetNativeBackend();
    if (!native || !G_IS_OBJECT(native)) {
        return;
    }
    m_native->view = native;
    m_native->linkChanged = &m_linkChanged;
    m_native->released = &m_released;
    m_native->hoverHandler = g_signal_connect(native, "mouse-target-changed",
                                              G_CALLBACK(OnMouseTargetChanged), m_native.get());
    m_native->releaseHandler = g_signal_connect(native, "button-release-event",
                                                G_CALLBACK(OnButtonRelease), m_native.get());
}

WebViewPointerHooks::~WebViewPointerHooks() {
    // The window owns the hooks and destroys them before its child windows,
    // so the view is still there.
    if (m_native->view) {
        if (m_native->hoverHandler) {
            g_signal_handler_disconnect(m_native->view, m_native->hoverHandler);
        }
        if (m_native->releaseHandler) {
            g_signal_handler_disconnect(m_native->view, m_native->releaseHandler);
        }
    }
}

} // namespace platform
