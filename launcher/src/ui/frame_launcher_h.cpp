/*
 * Lays out the launcher's main window. A side image fills the left. A right column holds the
 * notice page, then a row of four tall buttons followed by a corner column with the sign-in button
 * above the logo. The frame's close and idle events, the five buttons' clicks and the logo's mouse
 * enter, leave and left press are connected to frameLauncherH's handlers. The destructor
 * disconnects each one with the same arguments.
 */
#include "launcher/src/ui/frame_launcher_h.h"

#include "launcher/src/ui/embedded_images.h"
#include "launcher/src/ui/notice_web_view.h"

#include <wx/settings.h>

frameLauncherH::frameLauncherH(wxWindow* parent, wxWindowID id, const wxString& title,
                               const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
    this->SetSizeHints(wxDefaultSize, wxDefaultSize);
    // The colours are taken from the system settings, so the frame follows the desktop theme
    // rather than fixed values.
    this->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    this->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));

    wxBoxSizer* topRow = new wxBoxSizer(wxHORIZONTAL);

    // The control is given a fixed 300 x 425 size. If the image fails to decode, SideBitmap
    // returns an empty bitmap and the control still keeps that space.
    m_bitmapSide =
        new wxStaticBitmap(this, wxID_ANY, SideBitmap(), wxDefaultPosition, wxSize(300, 425), 0);
    topRow->Add(m_bitmapSide, 0, wxALL | wxEXPAND, 5);

    wxBoxSizer* rightColumn = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* pageColumn = new wxBoxSizer(wxVERTICAL);
    // The minimum size holds the notice area at 500 x 300 even when no web view is made and the
    // column stays empty.
    pageColumn->SetMinSize(wxSize(500, 300));
    m_webView = NewNoticeWebView(this, "about:blank", "wxWebView");
    // NewNoticeWebView can return null. In that case nothing is added and m_webView stays null.
    if (m_webView) {
        pageColumn->Add(m_webView, 1, wxEXPAND, 5);
    }
    rightColumn->Add(pageColumn, 1, wxEXPAND, 0);

    wxBoxSizer* spacerRow = new wxBoxSizer(wxHORIZONTAL);
    spacerRow->Add(0, 0, 1, wxEXPAND, 5);
    rightColumn->Add(spacerRow, 0, wxEXPAND, 5);

    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);

    // Width -1 takes the width from the label. All four buttons in the row share the height of 54.
    m_buttonGameStart = new wxButton(this, wxID_ANY, wxString::FromUTF8("ゲーム開始"),
                                     wxDefaultPosition, wxSize(-1, 54), 0);
    // As the default button, this one is activated by Return.
    m_buttonGameStart->SetDefault();
    buttonRow->Add(m_buttonGameStart, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    m_buttonConfig = new wxButton(this, wxID_ANY, wxString::FromUTF8("ゲーム設定"),
                                  wxDefaultPosition, wxSize(-1, 54), 0);
    buttonRow->Add(m_buttonConfig, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    m_buttonDataManage = new wxButton(this, wxID_ANY, wxString::FromUTF8("データ管理"),
                                      wxDefaultPosition, wxSize(-1, 54), 0);
    buttonRow->Add(m_buttonDataManage, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    m_buttonExit = new wxButton(this, wxID_ANY, wxString::FromUTF8("終了"), wxDefaultPosition,
                                wxSize(-1, 54), 0);
    buttonRow->Add(m_buttonExit, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    wxBoxSizer* cornerColumn = new wxBoxSizer(wxVERTICAL);

    m_buttonSignIn = new wxButton(this, wxID_ANY, wxString::FromUTF8("サインイン"),
                                  wxDefaultPosition, wxDefaultSize, 0);
    // The sign-in button is pushed to the right edge of the corner column.
    cornerColumn->Add(m_buttonSignIn, 0, wxALL | wxALIGN_RIGHT, 5);

    m_bitmapLogo =
        new wxStaticBitmap(this, wxID_ANY, LogoBitmap(), wxDefaultPosition, wxDefaultSize, 0);
    cornerColumn->Add(m_bitmapLogo, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);

    // Proportion 1 gives the corner column all the row's width that the four buttons leave, so the
    // sign-in button lands at the right edge of the window.
    buttonRow->Add(cornerColumn, 1, wxEXPAND, 5);

    rightColumn->Add(buttonRow, 0, wxEXPAND, 5);

    // The right column takes every width beyond the side image's 310 pixels (300 plus a 5-pixel
    // border on each side).
    topRow->Add(rightColumn, 1, wxEXPAND, 5);

    this->SetSizer(topRow);
    this->Layout();
    // Fit sizes the frame to the sizers' minimum. The client area is therefore at least 310 + 500
    // = 810 pixels wide, and wider if the button row needs more.
    topRow->Fit(this);
    this->Centre(wxBOTH);

    // With no sink given, the frame's own close and idle events are handled on this frame. So a
    // close from the window manager also goes through OnClose.
    this->Connect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(frameLauncherH::OnClose));
    this->Connect(wxEVT_IDLE, wxIdleEventHandler(frameLauncherH::OnIdle));
    m_buttonGameStart->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                               wxCommandEventHandler(frameLauncherH::OnGameStartButton), nullptr,
                               this);
    m_buttonConfig->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                            wxCommandEventHandler(frameLauncherH::OnConfigButton), nullptr, this);
    m_buttonDataManage->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                                wxCommandEventHandler(frameLauncherH::OnDataButton), nullptr, this);
    m_buttonExit->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                          wxCommandEventHandler(frameLauncherH::OnExitButton), nullptr, this);
    m_buttonSignIn->Connect(wxEVT_COMMAND_BUTTON_CLICKED,
                            wxCommandEventHandler(frameLauncherH::OnSignInButton), nullptr, this);
    // The logo is a static bitmap, so its mouse events arrive at the logo window. They are passed
    // to this frame as the sink.
    m_bitmapLogo->Connect(wxEVT_ENTER_WINDOW, wxMouseEventHandler(frameLauncherH::OnLogoEnter),
                          nullptr, this);
    m_bitmapLogo->Connect(wxEVT_LEAVE_WINDOW, wxMouseEventHandler(frameLauncherH::OnLogoLeave),
                          nullptr, this);
    m_bitmapLogo->Connect(wxEVT_LEFT_DOWN, wxMouseEventHandler(frameLauncherH::OnLogoClick),
                          nullptr, this);
}

// Each Disconnect repeats its Connect exactly: event type, handler, data and sink must all match
// for the handler to be removed.
frameLauncherH::~frameLauncherH() {
    this->Disconnect(wxEVT_CLOSE_WINDOW, wxCloseEventHandler(frameLauncherH::OnClose));
    this->Disconnect(wxEVT_IDLE, wxIdleEventHandler(frameLauncherH::OnIdle));
    m_buttonGameStart->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                                  wxCommandEventHandler(frameLauncherH::OnGameStartButton), nullptr,
                                  this);
    m_buttonConfig->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                               wxCommandEventHandler(frameLauncherH::OnConfigButton), nullptr,
                               this);
    m_buttonDataManage->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                                   wxCommandEventHandler(frameLauncherH::OnDataButton), nullptr,
                                   this);
    m_buttonExit->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                             wxCommandEventHandler(frameLauncherH::OnExitButton), nullptr, this);
    m_buttonSignIn->Disconnect(wxEVT_COMMAND_BUTTON_CLICKED,
                               wxCommandEventHandler(frameLauncherH::OnSignInButton), nullptr,
                               this);
    m_bitmapLogo->Disconnect(wxEVT_ENTER_WINDOW, wxMouseEventHandler(frameLauncherH::OnLogoEnter),
                             nullptr, this);
    m_bitmapLogo->Disconnect(wxEVT_LEAVE_WINDOW, wxMouseEventHandler(frameLauncherH::OnLogoLeave),
                             nullptr, this);
    m_bitmapLogo->Disconnect(wxEVT_LEFT_DOWN, wxMouseEventHandler(frameLauncherH::OnLogoClick),
                             nullptr, this);
}
