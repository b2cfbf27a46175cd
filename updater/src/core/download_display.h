// What the window shows while a patch downloads: the status line (amount,
// total and the speed of the last interval of a little over a second) and
// the gauge, sampled from the download's shared figures on a period of its
// own, so that a fast download costs the GUI thread no more than a slow one.
#pragma once

#include "updater/src/core/file_download_thread.h"

#include <chrono>
#include <memory>
#include <wx/string.h>
#include <wx/timer.h>

class UpdaterView;

class DownloadDisplay {
public:
    // `periodMs`: how often the figures are shown.
    DownloadDisplay(UpdaterView& view, int periodMs);
    ~DownloadDisplay() { m_timer.Stop(); }
    DownloadDisplay(const DownloadDisplay&) = delete;
    DownloadDisplay& operator=(const DownloadDisplay&) = delete;

    // Shows `progress` from nothing on, every period until Stop.
    void Begin(std::shared_ptr<const DownloadProgress> progress);
    // Stops the sampling; `showLast` shows the figures once more.
    void Stop(bool showLast);

private:
    void Tick();
    void Show();

    UpdaterView& m_view;
    int m_periodMs;
    wxTimer m_timer;
    std::shared_ptr<const DownloadProgress> m_progress;
    wxString m_speed;
    long long m_speedFrom = 0; // bytes at the start of the speed interval
    std::chrono::steady_clock::time_point m_speedSince;
};
