// The patch URL taken apart, and the name the patch is saved under: only a
// plain last path component, never one that could leave the download folder.
#include "updater/src/core/download_target.h"

#include <gtest/gtest.h>

// The scheme is matched regardless of case, the port defaults to 80, and the query stays in the
// path but not in the file name. When the last component is empty, "..", an escaped slash or dots,
// or holds a backslash, the fixed name "patch.exe" is used instead.
TEST(DownloadTarget, ParsesPlainHttpUrls) {
    struct Row {
        const char* name;
        const char* url;
        const char* host;
        int port;
        const char* path;
        const char* fileName;
    };
    const Row rows[] = {
        {"host and path", "http://files.example/patches/p1.exe", "files.example", 80,
         "/patches/p1.exe", "p1.exe"},
        {"port and query", "HTTP://127.0.0.1:8080/a/b/update_2-0.exe?x=1", "127.0.0.1", 8080,
         "/a/b/update_2-0.exe?x=1", "update_2-0.exe"},
        {"no path", "http://host", "host", 80, "/", "patch.exe"},
        {"trailing slash", "http://host/dir/", "host", 80, "/dir/", "patch.exe"},
        {"dot dot", "http://host/dir/..", "host", 80, "/dir/..", "patch.exe"},
        {"escaped slash", "http://host/dir/a%2Fb.exe", "host", 80, "/dir/a%2Fb.exe", "patch.exe"},
        {"escaped dots", "http://host/%2e%2e", "host", 80, "/%2e%2e", "patch.exe"},
        {"backslash", "http://host/a\\b.exe", "host", 80, "/a\\b.exe", "patch.exe"},
    };
    for (const Row& row : rows) {
        DownloadTarget target;
        ASSERT_TRUE(ParseDownloadUrl(row.url, target)) << row.name;
        EXPECT_EQ(target.host, row.host) << row.name;
        EXPECT_EQ(target.port, row.port) << row.name;
        EXPECT_EQ(target.path, row.path) << row.name;
        EXPECT_EQ(target.fileName, row.fileName) << row.name;
    }
}

// Each of these fails to parse. The list covers https and other schemes, an empty host, port 0,
// ports above 65535, a port with non-digits, user info before the host, a raw space, and CR LF
// inside the path.
TEST(DownloadTarget, RefusesWhatIsNoPlainHttpUrl) {
    const char* const urls[] = {
        "",
        "not a url",
        "https://host/p.exe",
        "ftp://host/p.exe",
        "http://",
        "http:///p.exe",
        "http://host:0/p.exe",
        "http://host:65536/p.exe",
        "http://host:80x/p.exe",
        "http://user@host/p.exe",
        "http://host/p q.exe",
        "http://host/p\r\nX: y",
    };
    for (const char* url : urls) {
        DownloadTarget target;
        EXPECT_FALSE(ParseDownloadUrl(url, target)) << url;
    }
}
