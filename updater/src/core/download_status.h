// The texts the updater window shows while a patch downloads.
#pragma once

#include <wx/string.h>

// The status line for `received` of `total` bytes: megabytes from 100 MiB of
// total on, kilobytes from 1 MiB on, whole bytes below; `speed` follows.
wxString DownloadStatusText(long long total, long long received, const wxString& speed);

// "[%.2fMB/s]": `bytes` that arrived in `seconds` (an interval's real length).
// Empty for an interval of no length.
wxString SpeedText(long long bytes, double seconds);

// The gauge value for `received` of `total` on a gauge of `range`; 0 while the
// total is unknown, never past the range.
int GaugeValue(int range, long long total, long long received);
