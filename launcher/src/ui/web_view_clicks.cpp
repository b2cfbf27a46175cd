/*
 * Stores the link the hooks report under the pointer, copies it as the clicked link with the time
 * at each button release, and lets TakeClick consume that pair once.
 */
#include "launcher/src/ui/web_view_clicks.h"

WebViewClickWatch::WebViewClickWatch(wxWebView* view)
    : m_hooks(
          view, [this](const wxString& link) { OnLinkUnderPointer(link); },
          [this] { OnButtonReleased(); }) {}

void WebViewClickWatch::OnLinkUnderPointer(const wxString& link) {
    m_linkUnderPointer = link;
}

void WebViewClickWatch::OnButtonReleased() {
    m_clickedLink = m_linkUnderPointer;
    m_clickedAt = std::chrono::steady_clock::now();
}

bool WebViewClickWatch::TakeClick(const wxString& address) {
    const bool clicked = !m_clickedLink.empty() && address == m_clickedLink &&
                         std::chrono::steady_clock::now() - m_clickedAt <= kClickWindow;
    if (clicked) {
        // Cleared so that a second navigation to the same address doesn't count.
        m_clickedLink.clear();
    }
    return clicked;
}
