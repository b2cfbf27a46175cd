// The web view of the notice page, keeping its data under the vendor's folders.
#pragma once

#include <wx/webview.h>

// Creates the view as wxWebView::New does. WebKit keeps a view's cookies,
// cache and storage in folders named after the program: the launcher's
// windows carry the program name "stonereach-launcher" (their class), while
// the view's data belongs with the rest of ours, in
// $XDG_CACHE_HOME/Hollowpeak/Stonereach/webview and
// $XDG_DATA_HOME/Hollowpeak/Stonereach/webview. WebKit settles the folders
// with the first view of the process, so the name is swapped around that
// creation only. Null when the toolkit has no web view back end.
wxWebView* NewNoticeWebView(wxWindow* parent, const wxString& url, const wxString& name);
