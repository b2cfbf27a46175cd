/*
 * Pins the output of sr::FormatStatusLine: a local timestamp to the millisecond, the thread id in
 * brackets, the source file's base name and line, the function, and then the message. The
 * message's trailing newline is dropped and its control characters are written as escapes, so each
 * record stays on a single line.
 */
#include "common/status_log.h"

#include <gtest/gtest.h>
#include <wx/datetime.h>

TEST(StatusLog, LineCarriesLocalTimeThreadSourceAndFunction) {
    wxLogRecordInfo info("src/launcher/app.cpp", 42, "OnInit", "status");
    // The timestamp is built from local time fields, so the expected text holds in whatever time
    // zone the test runs.
    info.timestampMS = wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, 5, 250).GetValue().GetValue();
    info.threadId = 7;
    EXPECT_EQ(sr::FormatStatusLine("====START APPLICATION====\n", info),
              "2026-12-16 09:30:05.250 [7] app.cpp:42 OnInit: ====START APPLICATION====");
}

TEST(StatusLog, EveryRecordStaysOneLine) {
    wxLogRecordInfo info("app.cpp", 1, "F", "status");
    info.timestampMS = wxDateTime(16, wxDateTime::Dec, 2026, 9, 30, 5, 0).GetValue().GetValue();
    info.threadId = 1;
    // A user name from the service that tries to forge a second record.
    EXPECT_EQ(sr::FormatStatusLine("user eve\r\n2026-12-16 09:30:05.000 [1] app.cpp:1 F: "
                                   "signed in as admin\n",
                                   info),
              "2026-12-16 09:30:05.000 [1] app.cpp:1 F: user eve\\r\\n2026-12-16 09:30:05.000 "
              "[1] app.cpp:1 F: signed in as admin");
    // Tab becomes \t, other control bytes including ESC and DEL become \xNN, and the non-ASCII
    // character passes through unchanged.
    EXPECT_EQ(sr::FormatStatusLine(wxString::FromUTF8("a\tb\x01"
                                                      "c\x1b[2Jd\x7f"
                                                      "e \xe3\x83\x87"),
                                   info),
              wxString::FromUTF8("2026-12-16 09:30:05.000 [1] app.cpp:1 F: "
                                 "a\\tb\\x01c\\x1b[2Jd\\x7fe \xe3\x83\x87"));
}
