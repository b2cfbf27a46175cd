// The patch file: bytes placed in its buffer in pieces of any size reach the
// file in order, the digest taken beside the writing is that of the file, and
// a file that changes under the digest fails rather than giving a digest of
// something else.
#include "tests/support/test_env.h"
#include "updater/src/core/patch_file.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

std::string Content(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    }
    return bytes;
}

// Places `bytes` through Space/Added, at most `piece` bytes a time (0: as
// much as the buffer takes).
void Place(PatchFile& file, const std::string& bytes, std::size_t piece) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t room = 0;
        char* space = file.Space(room);
        ASSERT_NE(space, nullptr);
        ASSERT_GT(room, 0u);
        std::size_t part = std::min(room, bytes.size() - done);
        if (piece > 0) {
            part = std::min(part, piece);
        }
        std::memcpy(space, bytes.data() + done, part);
        ASSERT_TRUE(file.Added(part));
        done += part;
    }
}

} // namespace

TEST(PatchFile, PiecesOfAnySizeArriveInOrderWithTheirDigest) {
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t piece;
        const char* md5;
    };
    const Case cases[] = {
        {"empty", 0, 0, "d41d8cd98f00b204e9800998ecf8427e"},
        {"one byte", 1, 0, "8666683506aacd900bbd5a74ac4edf68"},
        {"64 KiB in chunks of 4095", 65536, 4095, "107fb79b1f489d6dc1aa22523e4c659a"},
        {"odd pieces across buffers", 200000, 777, "40f3587844b8c6bce33ce9248a561ebb"},
        {"several MiB in whole buffers", 3145733, 0, "c101577f0ddc8cc80e6188fa94c9a314"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Content(c.size);
        const std::string target = sr_test::TestDir() + "/patch.exe";
        PatchFile file;
        ASSERT_TRUE(file.Create(sr_test::TestDir()));
        Place(file, bytes, c.piece);
        ASSERT_TRUE(file.Finish());
        wxString digest;
        ASSERT_TRUE(file.Digest(digest));
        EXPECT_EQ(digest, c.md5);
        ASSERT_TRUE(file.Commit(target));
        EXPECT_TRUE(sr_test::ReadFile(target) == bytes);
    }
}

TEST(PatchFile, FileShortenedBeforeTheDigestReadItFailsWithNoDigest) {
    PatchFile file;
    ASSERT_TRUE(file.Create(sr_test::TestDir()));
    Place(file, Content(1000), 0);
    ASSERT_TRUE(file.Finish());
    // A small file is digested at Digest(), after this.
    ASSERT_EQ(::truncate(file.TemporaryPath().c_str(), 10), 0);
    wxString digest = "stale";
    EXPECT_FALSE(file.Digest(digest));
    EXPECT_EQ(digest, "");
}
