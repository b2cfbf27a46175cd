#include "updater/src/ui/updater_frame.h"

#include "common/app_start.h"
#include "common/screen_reader.h"
#include "resources/embedded.h"

#include <utility>
#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

namespace {

constexpr int kPulseMs = 100;

wxIcon ConfigIcon() {
    wxMemoryInputStream stream(sr_resources::icon_png, sr_resources::icon_png_size);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    wxIcon icon;
    if (image.IsOk()) {
        icon.CopyFromBitmap(wxBitmap(image));
    }
    return icon;
}

} // namespace

UpdaterFrame::UpdaterFrame(wxWindow* parent, const wxString& executableName,
                           const wxString& downloadFolder, UpdaterServices services)
    : frameUpdater(parent),
      m_run(std::make_unique<UpdateRun>(static_cast<UpdaterView&>(*this), std::move(services),
                                        executableName, downloadFolder,
                                        sr::Settings::Get().timings)) {
    SetTitle(wxString::FromUTF8("Kestrelmark -Umbravale-のアップデート"));
    SetIcon(ConfigIcon());
    m_button->SetLabel(wxString::FromUTF8("キャンセル"));
    // Usable once there is something to cancel: the download.
    m_button->Disable();
    m_pulseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_gauge->Pulse(); });
    Bind(wxEVT_CLOSE_WINDOW, &UpdaterFrame::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &UpdaterFrame::OnCharHook, this);
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        m_centrePending = event.IsShown();
        if (event.IsShown()) {
            CallAfter([this] { CentreOnTheScreen(GetSize()); });
        }
        event.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        if (m_centrePending && event.GetSize().x > 1 && event.GetSize().y > 1) {
            m_centrePending = false;
            const wxSize size = event.GetSize();
            CallAfter([this, size] { CentreOnTheScreen(size); });
        }
        event.Skip();
    });
    // The status line names neither the gauge nor the button.
    sr::LinkLabelsToTheirControls(this);
    sr::SetAccessibleName(m_textLog, wxString::FromUTF8("更新の経過"));
    sr::SetAccessibleName(m_gauge, wxString::FromUTF8("進行状況"));
}

void UpdaterFrame::CentreOnTheScreen(wxSize size) {
    // Centred like the launcher. The layout's centring before the window is
    // shown is lost: this frame never fits itself to its sizer, and the
    // toolkit may not know its size until the window is up (or a window
    // manager places it anywhere). The size comes with the first size event
    // after the show, if not at the show itself.
    if (size.x <= 1 || size.y <= 1) {
        return;
    }
    const wxSize screen = wxGetDisplaySize();
    Move((screen.x - size.x) / 2, (screen.y - size.y) / 2);
}

void UpdaterFrame::OnCharHook(wxKeyEvent& event) {
    // Escape is the window manager's close: while the run goes on, the
    // cancel (which asks), afterwards the close.
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        Close(false);
        return;
    }
    event.Skip();
}

UpdaterFrame::~UpdaterFrame() {
    m_pulseTimer.Stop();
    // The run's jobs are cancelled and joined here, while the window still
    // stands; what they logged on their threads is written out now rather
    // than at the toolkit's clean-up, when no window is left to take it.
    const int result = m_run->ResultCode();
    m_run.reset();
    wxLog::FlushActive();
    if (m_gone) {
        m_gone(result);
    }
}

void UpdaterFrame::OnIdle(wxIdleEvent& event) {
    if (!m_started) {
        m_started = true;
        m_run->Start();
    }
    event.Skip();
}

void UpdaterFrame::OnButton(wxCommandEvent&) {
    if (m_run->Ended()) {
        Close(true);
        return;
    }
    m_run->RequestCancel();
}

void UpdaterFrame::OnClose(wxCloseEvent& event) {
    // The window manager's close is the button's cancel while the run goes
    // on: the run decides when the window may go (CloseWindow).
    if (event.CanVeto() && !m_run->Ended()) {
        event.Veto();
        m_run->RequestCancel();
        return;
    }
    Destroy();
    // The window goes in idle time; a close without input behind it (the
    // accessibility action) brings none by itself.
    wxWakeUpIdle();
}

bool UpdaterFrame::AskCancel(bool patchRunning) {
    wxString text = wxString::FromUTF8(
        "更新を中断しますか？\n※すべての更新が完了しなければゲームをプレイすることはできません。");
    if (patchRunning) {
        text += wxString::FromUTF8("\n※実行中の更新は、その終了を待ってから中断します。");
    }
    wxMessageDialog question(this, text, wxString::FromUTF8("更新のキャンセル"),
                             wxYES_NO | wxICON_WARNING);
    sr::LabelButtonsInJapanese(question);
    return question.ShowModal() == wxID_YES;
}

void UpdaterFrame::CloseWindow() {
    Close(true);
}

void UpdaterFrame::Log(const wxString& text) {
    SetStatus(text);
    if (!m_textLog->IsEmpty()) {
        m_textLog->AppendText("\n");
    }
    m_textLog->AppendText(text);
    wxLogStatus("log: %s", text);
}

void UpdaterFrame::SetStatus(const wxString& text) {
    m_staticStatus->SetLabel(text);
}

void UpdaterFrame::PulseGauge() {
    // The toolkit moves an indeterminate gauge one step per pulse.
    m_gauge->Pulse();
    m_pulseTimer.Start(kPulseMs);
}

void UpdaterFrame::SetGauge(int range, int value) {
    m_pulseTimer.Stop();
    m_gauge->SetRange(range);
    m_gauge->SetValue(value);
}

void UpdaterFrame::EnableButton() {
    m_button->Enable();
    m_button->SetFocus();
}

void UpdaterFrame::DisableButton() {
    m_button->Disable();
}

void UpdaterFrame::ShowEnded() {
    Raise();
    SetFocus();
    m_button->SetLabel(wxString::FromUTF8("閉じる"));
    m_button->Enable();
    // The one thing left to do, so Return does it.
    m_button->SetFocus();
}
