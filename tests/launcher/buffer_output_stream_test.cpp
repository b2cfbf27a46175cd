// The save archive is written straight into the buffer that is sent. The
// ZIP writer must see a stream it can seek, or it writes other bytes: these
// tests hold the archive to what a memory stream gets.
#include "launcher/src/core/savedata/buffer_output_stream.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

namespace {

// An archive with a folder, an empty file, a stored and a deflated entry,
// and a large one of random bytes that spans many of the writer's blocks.
void WriteArchive(wxOutputStream& out) {
    wxZipOutputStream zip(out, -1, wxConvISO8859_1);
    const wxDateTime when(static_cast<time_t>(1700000000));
    zip.PutNextDirEntry("sub/", when);
    zip.PutNextEntry("sub/empty.sav", when);
    auto* stored = new wxZipEntry("stored.sav", when);
    stored->SetMethod(wxZIP_METHOD_STORE);
    zip.PutNextEntry(stored);
    zip.Write("stored bytes", 12);
    zip.PutNextEntry("text.sav", when);
    for (int i = 0; i < 5000; ++i) {
        zip.Write("stonereach save ", 16);
    }
    std::mt19937 random(27);
    std::string noise(3 << 20, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    zip.PutNextEntry("noise.sav", when);
    zip.Write(noise.data(), noise.size());
    ASSERT_TRUE(zip.Close());
}

std::string Bytes(const wxMemoryBuffer& buffer) {
    return std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

} // namespace

TEST(BufferOutputStream, ZipBytesAreThoseOfAMemoryStream) {
    wxMemoryOutputStream memory;
    WriteArchive(memory);
    std::string expected(static_cast<std::size_t>(memory.GetLength()), '\0');
    memory.CopyTo(expected.data(), expected.size());

    wxMemoryBuffer buffer;
    buffer.AppendData("left over", 9);
    BufferOutputStream out(buffer);
    WriteArchive(out);
    EXPECT_EQ(out.GetLength(), static_cast<wxFileOffset>(expected.size()));
    EXPECT_TRUE(Bytes(buffer) == expected)
        << "sizes " << buffer.GetDataLen() << " and " << expected.size();
}

TEST(BufferOutputStream, SeeksWithinWhatWasWritten) {
    wxMemoryBuffer buffer;
    BufferOutputStream out(buffer);
    out.Write("abcdef", 6);
    EXPECT_EQ(out.SeekO(2), 2);
    out.Write("XY", 2);
    EXPECT_EQ(out.TellO(), 4);
    EXPECT_EQ(Bytes(buffer), "abXYef") << "an overwrite keeps the length";
    EXPECT_EQ(out.SeekO(-1, wxFromEnd), 5);
    out.Write("123", 3);
    EXPECT_EQ(Bytes(buffer), "abXYe123") << "a write across the end extends it";
    EXPECT_EQ(out.SeekO(1, wxFromEnd), wxInvalidOffset) << "no gap beyond the end";
    EXPECT_EQ(out.SeekO(-1), wxInvalidOffset);
    EXPECT_EQ(out.TellO(), 8) << "a refused seek leaves the position";
    EXPECT_EQ(out.SeekO(-8, wxFromCurrent), 0);
}
