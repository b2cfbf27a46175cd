// Layout of the launcher's main window. It only creates the controls, arranges
// them and connects each control event to a virtual handler whose default lets
// the event pass on; MainFrame overrides the handlers it needs. Keep the shape
// of a generated layout: no logic here.
#pragma once

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/webview.h>

class frameLauncherH : public wxFrame {
public:
    frameLauncherH(wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxString& title = wxEmptyString, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize,
                   long style = wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    ~frameLauncherH() override;

protected:
    wxStaticBitmap* m_bitmapSide;
    // Null only when the toolkit has no web view back end.
    wxWebView* m_webView;
    wxButton* m_buttonGameStart;
    wxButton* m_buttonConfig;
    wxButton* m_buttonDataManage;
    wxButton* m_buttonExit;
    wxButton* m_buttonSignIn;
    wxStaticBitmap* m_bitmapLogo;

    virtual void OnClose(wxCloseEvent& event) { event.Skip(); }
    virtual void OnIdle(wxIdleEvent& event) { event.Skip(); }
    virtual void OnGameStartButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnConfigButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDataButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExitButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSignInButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLogoEnter(wxMouseEvent& event) { event.Skip(); }
    virtual void OnLogoLeave(wxMouseEvent& event) { event.Skip(); }
    virtual void OnLogoClick(wxMouseEvent& event) { event.Skip(); }
};
