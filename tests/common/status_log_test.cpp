#include "common/status_log.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>

TEST(StatusLog, LineCarriesLocalTimeThreadSourceAndFunction) {
    wxLogRecordInfo info("src/launcher/app.cpp", 42, "OnInit", "status");
    info.timestampMS = wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, 5, 250).GetValue().GetValue();
    info.threadId = 7;
    EXPECT_EQ(sr::FormatStatusLine("====START APPLICATION====\n", info),
              "2026-12-16 09:30:05.250 [7] app.cpp:42 OnInit: ====START APPLICATION====");
}
