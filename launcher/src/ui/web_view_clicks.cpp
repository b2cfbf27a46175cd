#include "launcher/src/ui/web_view_clicks.h"

#include <glib-object.h>

namespace {

// "mouse-target-changed" (WebKitWebView*, WebKitHitTestResult*, guint, gpointer):
// the hit test result is a GObject whose "link-uri" property names the link
// under the pointer (null when there is none).
void OnMouseTargetChanged(GObject*, GObject* hitTest, guint, gpointer watch) {
    gchar* uri = nullptr;
    g_object_get(hitTest, "link-uri", &uri, nullptr);
    static_cast<WebViewClickWatch*>(watch)->OnLinkUnderPointer(uri);
    g_free(uri);
}

// "button-release-event" (GtkWidget*, GdkEventButton*, gpointer): runs before
// WebKit's own handling of the release, which is what follows the link.
gboolean OnButtonRelease(GObject*, gpointer, gpointer watch) {
    static_cast<WebViewClickWatch*>(watch)->OnButtonReleased();
    return FALSE; // the view handles the release as usual
}

} // namespace

WebViewClickWatch::WebViewClickWatch(wxWebView* view) {
    if (!view) {
        return;
    }
    m_native = view->GetNativeBackend();
    if (!m_native || !G_IS_OBJECT(m_native)) {
        m_native = nullptr;
        return;
    }
    m_hoverHandler =
        g_signal_connect(m_native, "mouse-target-changed", G_CALLBACK(OnMouseTargetChanged), this);
    m_releaseHandler =
        g_signal_connect(m_native, "button-release-event", G_CALLBACK(OnButtonRelease), this);
}

WebViewClickWatch::~WebViewClickWatch() {
    // The window owns the watch and destroys it before its child windows, so
    // the view is still there.
    if (m_native) {
        if (m_hoverHandler) {
            g_signal_handler_disconnect(m_native, m_hoverHandler);
        }
        if (m_releaseHandler) {
            g_signal_handler_disconnect(m_native, m_releaseHandler);
        }
    }
}

void WebViewClickWatch::OnLinkUnderPointer(const char* uri) {
    m_linkUnderPointer = uri ? wxString::FromUTF8(uri) : wxString();
}

void WebViewClickWatch::OnButtonReleased() {
    m_clickedLink = m_linkUnderPointer;
    m_clickedAt = std::chrono::steady_clock::now();
}

bool WebViewClickWatch::TakeClick(const wxString& address) {
    const bool clicked = !m_clickedLink.empty() && address == m_clickedLink &&
                         std::chrono::steady_clock::now() - m_clickedAt <= kClickWindow;
    if (clicked) {
        m_clickedLink.clear();
    }
    return clicked;
}
