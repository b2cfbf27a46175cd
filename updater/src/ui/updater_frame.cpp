#include "updater/src/ui/updater_frame.h"

#include "common/app_error.h"
#include "common/worker/event_ids.h"
#include "resources/embedded.h"
#include "updater/src/core/patch_runner.h"

#include <mutex>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

// The run's view: queues every call to the window's GUI thread, in order, and
// drops them once the window has detached (it is being destroyed). Queued
// calls that haven't run by then go with the window.
class UpdaterFrame::ViewProxy : public UpdaterView {
public:
    explicit ViewProxy(UpdaterFrame* frame) : m_frame(frame) {}

    void Detach() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frame = nullptr;
    }

    void Log(const wxString& text) override {
        Post([text](UpdaterFrame& frame) { frame.AppendLog(text); });
    }
    void SetStatus(const wxString& text) override {
        Post([text](UpdaterFrame& frame) { frame.SetStatusText(text); });
    }
    void PulseGauge() override {
        Post([](UpdaterFrame& frame) { frame.StartPulsing(); });
    }
    void SetGauge(int range, int value) override {
        Post([range, value](UpdaterFrame& frame) {
            frame.m_pulseTimer.Stop();
            frame.m_gauge->SetRange(range);
            frame.m_gauge->SetValue(value);
        });
    }
    void EnableButton() override {
        Post([](UpdaterFrame& frame) {
            frame.m_button->Enable();
            frame.m_button->SetFocus();
        });
    }
    void ShowEnded() override {
        Post([](UpdaterFrame& frame) { frame.ShowEnded(); });
    }

private:
    template <class Call> void Post(Call call) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_frame != nullptr) {
            UpdaterFrame* frame = m_frame;
            frame->CallAfter([frame, call]() { call(*frame); });
        }
    }

    std::mutex m_lock;
    UpdaterFrame* m_frame;
};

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
                           const wxString& downloadFolder)
    : frameUpdater(parent), m_link(sr::OwnerLink::Create(this)),
      m_view(std::make_shared<ViewProxy>(this)) {
    SetTitle(wxString::FromUTF8("Kestrelmark -Umbravale-のアップデート"));
    SetIcon(ConfigIcon());
    m_button->SetLabel(wxString::FromUTF8("キャンセル"));
    // Usable once there is something to cancel: the download.
    m_button->Disable();

    const std::shared_ptr<sr::OwnerLink> link = m_link;
    UpdaterServices services;
    services.startVersionCheck = [link](const wxString& executable) {
        return sr::Worker::Start(new VersionCheckThread(link, executable));
    };
    services.startDownload = [link](const wxString& url, const wxString& folder,
                                    const wxString& digest,
                                    std::shared_ptr<DownloadProgress> progress) {
        return sr::Worker::Start(
            new FileDownLoadThread(link, std::move(progress), url, folder, digest));
    };
    services.runPatch = [](const wxString& program) {
        RunPatchProgram(std::string(program.fn_str()));
    };
    m_run = std::make_shared<UpdateRun>(*m_view, std::move(services), executableName,
                                        downloadFolder, sr::Settings::Get().timings);

    m_pulseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_gauge->Pulse(); });
    Bind(wxEVT_THREAD, &UpdaterFrame::OnVersionCheckEvent, this, sr::events::kVersionCheck);
    Bind(wxEVT_THREAD, &UpdaterFrame::OnDownloadProgressEvent, this, sr::events::kDownloadProgress);
    Bind(wxEVT_THREAD, &UpdaterFrame::OnDownloadEndEvent, this, sr::events::kDownloadEnd);
}

UpdaterFrame::~UpdaterFrame() {
    m_pulseTimer.Stop();
    // The run stops at its next wait and the workers at their next chunk;
    // nothing of theirs reaches this window any more.
    m_run->Cancel();
    m_view->Detach();
    m_link->Detach();
}

void UpdaterFrame::OnIdle(wxIdleEvent& event) {
    if (!m_started) {
        m_started = true;
        // Not waited for: the run may block on a patch program for as long as
        // it likes. It holds its view and itself, so either may outlive us.
        std::thread([view = m_view, run = m_run]() { run->Run(); }).detach();
    }
    event.Skip();
}

void UpdaterFrame::OnButton(wxCommandEvent& event) {
    if (m_run->State() > RunState::kApply) {
        m_run->Cancel();
        Close(true);
        return;
    }
    wxMessageDialog question(
        this,
        wxString::FromUTF8("更新を中断しますか？\n※すべての更新が完了しなければゲームをプレイする"
                           "ことはできません。"),
        wxString::FromUTF8("更新のキャンセル"), wxYES_NO | wxICON_WARNING);
    if (question.ShowModal() != wxID_YES) {
        return;
    }
    m_run->Cancel();
    sr::SetAppError(sr::kErrUpdateInterrupted, wxString());
    Close(true);
    event.Skip(false);
}

void UpdaterFrame::OnVersionCheckEvent(wxThreadEvent& event) {
    m_run->OnVersionNotice(DecodeVersionCheckNotice(event));
}

void UpdaterFrame::OnDownloadProgressEvent(wxThreadEvent&) {
    m_run->OnDownloadProgress();
}

void UpdaterFrame::OnDownloadEndEvent(wxThreadEvent& event) {
    m_run->OnDownloadEnd(DecodeFileDownloadNotice(event));
}

void UpdaterFrame::AppendLog(const wxString& text) {
    SetStatusText(text);
    if (!m_textLog->IsEmpty()) {
        m_textLog->AppendText("\n");
    }
    m_textLog->AppendText(text);
    wxLogStatus("log: %s", text);
}

void UpdaterFrame::StartPulsing() {
    // The toolkit moves an indeterminate gauge one step per pulse.
    m_gauge->Pulse();
    m_pulseTimer.Start(kPulseMs);
}

void UpdaterFrame::SetStatusText(const wxString& text) {
    m_staticStatus->SetLabel(text);
}

void UpdaterFrame::ShowEnded() {
    Raise();
    SetFocus();
    m_button->SetLabel(wxString::FromUTF8("閉じる"));
    m_button->Enable();
    // The one thing left to do, so Return does it.
    m_button->SetFocus();
}
