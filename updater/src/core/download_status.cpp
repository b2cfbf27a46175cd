/*
 * Turns byte counts into the status line, the interval speed text and the gauge position; each
 * function works only from its arguments.
 */
#include "updater/src/core/download_status.h"

#include <algorithm>

namespace {

constexpr long long kMegabyteForm = 104857600; // 100 MiB
constexpr long long kKilobyteForm = 1048576;   // 1 MiB

} // namespace

wxString DownloadStatusText(long long total, long long received, const wxString& speed) {
    // A total of exactly 100 MiB already takes the megabyte form.
    if (total >= kMegabyteForm) {
        return wxString::Format(wxString::FromUTF8("ダウンロード中 %.2f of %.2f MB %s"),
                                received / 1048576.0, total / 1048576.0, speed);
    }
    if (total >= kKilobyteForm) {
        return wxString::Format(wxString::FromUTF8("ダウンロード中 %.2f of %.2f KB %s"),
                                received / 1024.0, total / 1024.0, speed);
    }
    return wxString::Format(wxString::FromUTF8("ダウンロード中 %lld of %lld Byte %s"), received,
                            total, speed);
}

wxString SpeedText(long long bytes, double seconds) {
    if (seconds <= 0) {
        return wxString();
    }
    const float mbPerSecond = static_cast<float>(bytes / 1048576.0 / seconds);
    return wxString::Format("[%.2fMB/s]", mbPerSecond);
}

// Received is clamped to total before scaling: on a range of 100 with a total of 1000, 250 bytes
// give 25, and 1000 or more give 100.
int GaugeValue(int range, long long total, long long received) {
    if (total <= 0 || received <= 0) {
        return 0;
    }
    return static_cast<int>(range * std::min(received, total) / total);
}
