/*
 * Drives the download's progress display from a timer. Begin takes the shared progress counters
 * and starts ticking. Each Tick refreshes the speed about once a second and redraws the status and
 * gauge, and Stop halts the timer, optionally drawing the final counts. Begin must come before any
 * tick, since Tick and Show read the counters it stores.
 */
#include "updater/src/core/download_display.h"

#include "updater/src/core/download_status.h"
#include "updater/src/core/updater_view.h"

#include <utility>

namespace {

constexpr int kGaugeRange = 10000;

} // namespace

DownloadDisplay::DownloadDisplay(UpdaterView& view, int periodMs)
    : m_view(view), m_periodMs(periodMs) {
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
}

void DownloadDisplay::Begin(std::shared_ptr<const DownloadProgress> progress) {
    m_progress = std::move(progress);
    m_speed.clear();
    m_speedFrom = 0;
    m_speedSince = std::chrono::steady_clock::now();
    m_view.SetGauge(kGaugeRange, 0);
    m_timer.Start(m_periodMs);
}

void DownloadDisplay::Stop(bool showLast) {
    m_timer.Stop();
    if (showLast && m_progress) {
        Show();
    }
}

void DownloadDisplay::Tick() {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> interval = now - m_speedSince;
    // Until more than a second has passed, the previous speed text is kept and shown again; for
    // example, 3,000,000 bytes over 1.5 s passes those two numbers to SpeedText.
    if (interval.count() > 1.0) {
        // Over the interval's real length: a late tick doesn't inflate it.
        const long long received = m_progress->received.load();
        // The byte count is the difference since the last update, so the speed covers only this
        // window.
        m_speed = SpeedText(received - m_speedFrom, interval.count());
        m_speedFrom = received;
        m_speedSince = now;
    }
    Show();
}

void DownloadDisplay::Show() {
    const long long total = m_progress->total.load();
    const long long received = m_progress->received.load();
    m_view.SetStatus(DownloadStatusText(total, received, m_speed));
    m_view.SetGauge(kGaugeRange, GaugeValue(kGaugeRange, total, received));
}
