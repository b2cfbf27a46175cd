#include "updater/src/core/update_run.h"

#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/installed_version.h"
#include "updater/src/core/download_status.h"
#include "updater/src/core/version_offer.h"

#include <chrono>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

wxString U(const char* utf8) {
    return wxString::FromUTF8(utf8);
}

// The digest of the game executable; empty when it is not there.
wxString GameDigest(const wxString& executableName) {
    wxString path;
    wxString digest;
    if (!FindGameExecutableNamed(executableName, path) || !CalcFileMD5(path, digest)) {
        return wxString();
    }
    return digest;
}

constexpr int kDownloadGaugeRange = 10000;

} // namespace

UpdateRun::UpdateRun(UpdaterView& view, UpdaterServices services, const wxString& executableName,
                     const wxString& downloadFolder, const sr::Timings& timings)
    : m_view(view), m_services(std::move(services)), m_executableName(executableName),
      m_downloadFolder(downloadFolder), m_timings(timings), m_random(SeededByClock()) {}

void UpdateRun::Run() {
    while (m_state != RunState::kFinished) {
        if (m_cancel.IsSet()) {
            m_state = RunState::kFinished;
            return;
        }
        switch (m_state.load()) {
        case RunState::kStart:
            m_view.Log(U("ゲームのアップデートを開始します。"));
            m_state = RunState::kCheck;
            break;
        case RunState::kCheck:
            m_state = Check();
            break;
        case RunState::kDownload:
            m_view.Log(U("更新ファイルのダウンロードを開始します。"));
            m_view.EnableButton();
            StartFileDownload();
            m_state = RunState::kApply;
            break;
        case RunState::kApply:
            m_state = Apply();
            break;
        case RunState::kDone:
            End(RunState::kDone);
            break;
        case RunState::kFailed:
            End(RunState::kFailed);
            break;
        case RunState::kInterrupted:
            End(RunState::kInterrupted);
            break;
        case RunState::kFinished:
            break;
        }
    }
}

void UpdateRun::End(RunState state) {
    switch (state) {
    case RunState::kDone:
        m_view.Log(U("更新が終了しました。"));
        break;
    case RunState::kFailed:
        m_view.Log(wxString::Format(U("更新に失敗しました。 ERROR : 0x%x"), sr::GetAppErrorCode()));
        break;
    case RunState::kInterrupted:
        m_view.Log(U("更新を中断しました。"));
        break;
    case RunState::kStart:
    case RunState::kCheck:
    case RunState::kDownload:
    case RunState::kApply:
    case RunState::kFinished:
        break;
    }
    m_view.ShowEnded();
    m_state = RunState::kFinished;
}

RunState UpdateRun::Check() {
    m_view.Log(U("ゲームの更新があるかを確認します。"));
    wxString version;
    if (!ReadInstalledVersion(version)) {
        m_view.Log(U("ゲームがインストールされていません。"));
        // Recorded, so that the end of the run can't take this for success.
        sr::SetAppError(sr::kErrVersionMissing, wxString());
        return RunState::kFailed;
    }
    m_view.Log(wxString::Format(U("現在のバージョン : %s"), version));
    wxString executable;
    if (!FindGameExecutableNamed(m_executableName, executable)) {
        sr::SetAppError(sr::kErrInstallFileMissing, wxString());
        return RunState::kFailed;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_patchUrl.clear();
        m_versionNotices.clear();
    }
    if (!m_services.startVersionCheck(executable)) {
        return RunState::kFailed;
    }
    m_view.PulseGauge();

    while (m_cancel.SleepFor(std::chrono::milliseconds(m_timings.pollWaitMs))) {
        std::deque<VersionCheckNotice> notices;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            notices.swap(m_versionNotices);
        }
        for (const VersionCheckNotice& notice : notices) {
            switch (notice.state) {
            case VersionCheckState::kNotStarted:
            case VersionCheckState::kCancelled:
                break;
            case VersionCheckState::kStarted:
                m_view.Log(U("現在バージョンを確認中です。\nしばらくお待ちください。"));
                break;
            case VersionCheckState::kNoExecutable:
                m_view.Log(U("ファイルが見つかりません。\n再インストールを行ってください。"));
                m_view.SetGauge(1000, 0);
                return RunState::kFailed;
            case VersionCheckState::kFailed:
                m_view.Log(wxString::Format(
                    U("バージョンの確認に失敗しました。\nマシンがネットワークに接続されていないか\n"
                      "チェックサーバーがダウンしています。\nしばらく時間をおいて再び試してください"
                      "。\n"
                      "ERROR : 0x%x"),
                    sr::GetAppErrorCode()));
                m_view.SetGauge(1000, 0);
                return RunState::kFailed;
            case VersionCheckState::kAnswered:
                m_view.SetGauge(1000, 0);
                if (notice.extra == 0) {
                    m_view.Log(U("ゲームは最新の状態です。"));
                    return RunState::kDone;
                }
                if (notice.extra == 1) {
                    m_view.Log(U("新しいバージョンが見つかりました。"));
                    return RunState::kDownload;
                }
                if (notice.extra == 3) {
                    m_view.Log(U("ファイルが壊れています。\n再インストールを行ってください。"));
                    sr::SetAppError(sr::kErrExecutableDamaged, wxString());
                }
                return RunState::kFailed;
            }
        }
    }
    return RunState::kFinished; // cancelled
}

bool UpdateRun::StartFileDownload() {
    auto progress = std::make_shared<DownloadProgress>();
    wxString url;
    wxString digest;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_progress = progress;
        m_downloadDone = false;
        m_savedFile.clear();
        url = m_patchUrl;
        digest = m_patchDigest;
    }
    if (m_downloadFolder.empty()) {
        // No private folder for this run: nothing is written anywhere else.
        sr::SetAppError(sr::kErrPatchNotSaved, wxString());
        return false;
    }
    if (!m_services.startDownload(url, m_downloadFolder, digest, progress)) {
        return false;
    }
    m_view.SetGauge(kDownloadGaugeRange, 0);
    wxString speed;
    long long lastReceived = 0;
    auto intervalStart = std::chrono::steady_clock::now();
    const auto poll = std::chrono::milliseconds(m_timings.pollDownloadMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_downloadDone) {
                break;
            }
        }
        if (!m_cancel.SleepFor(poll)) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        const std::chrono::duration<double> interval = now - intervalStart;
        if (interval.count() > 1.0) {
            // Over the interval's real length: a late poll doesn't inflate it.
            const long long received = progress->received.load();
            speed = SpeedText(received - lastReceived, interval.count());
            lastReceived = received;
            intervalStart = now;
        }
        ShowDownload(speed);
    }
    ShowDownload(speed);
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_savedFile.empty();
}

void UpdateRun::ShowDownload(const wxString& speed) {
    const long long total = m_progress->total.load();
    const long long received = m_progress->received.load();
    m_view.SetStatus(DownloadStatusText(total, received, speed));
    m_view.SetGauge(kDownloadGaugeRange, GaugeValue(kDownloadGaugeRange, total, received));
}

RunState UpdateRun::Apply() {
    if (m_cancel.IsSet()) {
        return RunState::kFinished;
    }
    wxString saved;
    wxString version;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        saved = m_savedFile;
        version = m_patchVersion;
    }
    if (saved.empty() || !wxFileName::FileExists(saved)) {
        if (sr::GetAppErrorCode() == sr::kErrPatchDigest) {
            m_view.Log(U("ダウンロードファイルのMD5が一致しません。"));
            m_view.Log("  " + sr::GetAppErrorText());
        }
        m_view.Log(U("ファイルのダウンロードに失敗しました。"));
        return RunState::kFailed;
    }
    const wxString before = GameDigest(m_executableName);
    m_view.Log(U("更新を開始します。"));
    m_services.runPatch(saved);
    const wxString after = GameDigest(m_executableName);
    if (before == after) {
        sr::SetAppError(sr::kErrUpdateInterrupted, wxString());
        return RunState::kInterrupted;
    }
    if (!WriteInstalledVersion(version)) {
        wxLogStatus("UpdateRun::Apply: the installed version \"%s\" was not recorded", version);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_patchUrl.clear();
    return RunState::kCheck;
}

void UpdateRun::OnVersionNotice(const VersionCheckNotice& notice) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (notice.state == VersionCheckState::kAnswered) {
        const VersionOffer offer = SplitVersionResult(notice.text);
        m_patchDigest = offer.digest;
        m_patchVersion = offer.version;
        m_patchUrl = ChooseUrl(offer.urls, m_random);
    }
    m_versionNotices.push_back(notice);
}

void UpdateRun::OnDownloadProgress() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_progress) {
        m_progress->EventHandled();
    }
}

void UpdateRun::OnDownloadEnd(const FileDownloadNotice& notice) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_savedFile = notice.state == FileDownloadState::kSaved ? notice.text : wxString();
    m_downloadDone = true;
}

wxString UpdateRun::PatchUrl() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_patchUrl;
}
