/*
 * Tests packing a save folder into a zip archive, unpacking an archive into a save folder, and
 * recovering a folder swap that was cut off part way. Snapshot records whole trees, so a test can
 * compare a folder before and after a call. BuildArchive writes archives byte for byte as another
 * program might, and Patch edits those bytes afterwards. Pack and Unpack wrap the real calls and
 * also check that a failure always comes with a reason. The fixture builds a save folder holding a
 * dot-file, a nested file with a code-page name and an empty folder, plus an outside file that no
 * call may touch.
 */
#include "launcher/src/core/savedata/save_archive.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "tests/launcher/folder_names.h"
#include "tests/launcher/unpackable_entries.h"
#include "tests/support/test_env.h"
#include "tests/support/thread_event_recorder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

namespace {

namespace fs = std::filesystem;

// Everything below `root` as relative path -> kind, contents or link target,
// and the modification time of files: equal snapshots are byte-identical trees.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    // An ordered map, so two snapshots compare equal whatever order the iterator visits entries
    // in.
    std::map<std::string, std::string> tree;
    // The default directory options do not follow folder links, so a link to another folder is
    // recorded as one entry and not walked into.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root).string();
        // lstat describes the entry itself and does not follow a link; only st_mtime is used, and
        // only for plain files.
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        // The link test comes first because is_directory follows links, so a link to a folder
        // would otherwise be recorded as "folder".
        if (entry.is_symlink()) {
            tree[relative] = "link " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree[relative] = "folder";
        } else {
            // The time is in whole seconds, e.g. "file 1700000000 top level top level top level",
            // so a rewritten time shows up as a difference even when the contents match.
            tree[relative] = "file " + std::to_string(st.st_mtime) + " " +
                             sr_test::ReadFile(entry.path().string());
        }
    }
    return tree;
}

using sr_test::Names;

// Gives both the access and modification time `when`, with zero microseconds; lutimes sets a
// link's own times rather than its target's. A failing ASSERT returns only from this helper.
void SetTime(const std::string& path, time_t when) {
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::lutimes(path.c_str(), times), 0) << path;
}

// One entry for BuildArchive; for a link the data is the target path that the entry stores.
struct Entry {
    std::string name; // code-page bytes
    std::string data;
    bool link = false;   // marked as a symbolic link made on Unix
    bool folder = false; // a folder entry ("name/"), as other programs write them
};

// An archive as another program might write it; names go in byte for byte.
std::string BuildArchive(const std::vector<Entry>& entries) {
    wxMemoryOutputStream memory;
    {
        // ISO-8859-1 maps each byte 0 to 255 to one character and back, so a name such as the
        // bytes 90 69 8d 73 goes in and comes out as those same four bytes. Level -1 asks for the
        // default compression.
        wxZipOutputStream zip(memory, -1, wxConvISO8859_1);
        for (const Entry& e : entries) {
            if (e.folder) {
                zip.PutNextDirEntry(wxString(e.name.data(), wxConvISO8859_1, e.name.size()));
                continue;
            }
            // PutNextEntry takes ownership of the entry.
            auto* entry = new wxZipEntry(wxString(e.name.data(), wxConvISO8859_1, e.name.size()));
            if (e.link) {
                entry->SetSystemMadeBy(wxZIP_SYSTEM_UNIX);
                // The upper 16 bits of the external attributes carry the Unix mode; S_IFLNK there
                // marks the entry as a symbolic link.
                entry->SetExternalAttributes((S_IFLNK | 0777u) << 16);
            }
            zip.PutNextEntry(entry);
            zip.Write(e.data.data(), e.data.size());
        }
        // Close writes the central directory, and the inner scope ends the zip stream before
        // `memory` is read, so the copied bytes form a whole archive.
        zip.Close();
    }
    std::string bytes(memory.GetLength(), '\0');
    memory.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

// Replaces every occurrence of `from` (local header and directory) by `to`.
std::string Patch(std::string bytes, const std::string& from, const std::string& to) {
    // The search resumes where the replacement began, so `to` must not contain `from`. `to` must
    // also be the same length as `from`, or the name lengths and offsets in the headers no longer
    // match.
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
        bytes.replace(at, from.size(), to);
    }
    return bytes;
}

// As the hostile-archive rows show, the limits' first field bounds the total unpacked size and the
// second bounds the number of entries.
SaveArchiveResult Unpack(const std::string& archive, const std::string& save,
                         SaveArchiveLimits limits = {1 << 20, 100}) {
    std::string reason;
    const SaveArchiveResult result =
        UnpackSaveArchive(archive.data(), archive.size(), wxString::FromUTF8(save), limits, reason);
    // Rule checked on every call: the reason is empty exactly when the result is kOk.
    EXPECT_EQ(result == SaveArchiveResult::kOk, reason.empty()) << reason;
    return result;
}

std::string Pack(const std::string& folder) {
    wxMemoryBuffer archive;
    std::string reason;
    EXPECT_EQ(PackSaveFolder(wxString::FromUTF8(folder), archive, reason), SaveArchiveResult::kOk)
        << reason;
    return std::string(static_cast<const char*>(archive.GetData()), archive.GetDataLen());
}

class SaveArchiveTest : public testing::Test {
protected:
    // The save folder sits in a user folder, base_. Tests check that base_ holds nothing but
    // "save" afterwards, which shows that no working folder was left behind.
    void SetUp() override {
        base_ = sr_test::TestDir() + "/user";
        save_ = base_ + "/save";
        outside_ = sr_test::TestDir() + "/outside";
        // Contents that deflate smaller: the stream stores an entry that wouldn't.
        sr_test::WriteFile(save_ + "/top.sav", "top level top level top level");
        // A dot-file, to show that hidden files are packed too.
        sr_test::WriteFile(save_ + "/.hidden", "hidden hidden hidden hidden");
        // 進行 in UTF-8; the archive holds its CP932 bytes 90 69 8d 73.
        sr_test::WriteFile(save_ + "/sub/deeper/\xe9\x80\xb2\xe8\xa1\x8c.sav",
                           "japanese japanese japanese");
        // An empty folder, which packing must leave out.
        fs::create_directories(save_ + "/empty");
        // A file beside the user folder that unsafe entries must never reach.
        sr_test::WriteFile(outside_ + "/secret", "outside");
        for (const char* file :
             {"/top.sav", "/.hidden", "/sub/deeper/\xe9\x80\xb2\xe8\xa1\x8c.sav"}) {
            // A fixed time, so entry times and round-tripped file times can be compared exactly.
            SetTime(save_ + file, 1700000000);
        }
    }

    std::string base_, save_, outside_;
};

// One entry per file, none per folder: a folder is named by the files below
// it, and an empty one ("empty") is not carried.
TEST_F(SaveArchiveTest, PacksFileEntriesOnlyWithRelativeCodePageNamesDeflated) {
    const std::string archive = Pack(save_);
    wxMemoryInputStream memory(archive.data(), archive.size());
    // Decoding as ISO-8859-1 gives back each entry name's raw bytes.
    wxZipInputStream zip(memory, wxConvISO8859_1);
    std::map<std::string, int> methods; // name -> method (-1 for folders)
    std::unique_ptr<wxZipEntry> entry;
    // The comma expression takes ownership of each entry, and the loop ends when GetNextEntry
    // returns null.
    while (entry.reset(zip.GetNextEntry()), entry) {
        const wxString text = entry->GetInternalName();
        const wxCharBuffer bytes = text.mb_str(wxConvISO8859_1);
        const std::string name = std::string(bytes.data(), bytes.length());
        // A folder entry would be stored with a trailing "/" and -1, so any folder entry fails the
        // comparison below.
        methods[name + (entry->IsDir() ? "/" : "")] = entry->IsDir() ? -1 : entry->GetMethod();
        if (!entry->IsDir()) {
            EXPECT_EQ(entry->GetDateTime().GetTicks(), 1700000000) << name;
        }
    }
    // Method 8 is deflate.
    const std::map<std::string, int> expected = {
        {".hidden", 8},
        {"sub/deeper/\x90\x69\x8d\x73.sav", 8},
        {"top.sav", 8},
    };
    EXPECT_EQ(methods, expected);
}

TEST_F(SaveArchiveTest, RoundTripCreatesAMissingSaveFolderAndReplacesAnExistingOne) {
    auto expected = Snapshot(save_);
    expected.erase("empty"); // an empty folder is not carried
    const std::string archive = Pack(save_);

    // Its parents "other/user" do not exist yet, so the unpack must create them.
    const std::string fresh = sr_test::TestDir() + "/other/user/save";
    ASSERT_EQ(Unpack(archive, fresh), SaveArchiveResult::kOk);
    EXPECT_EQ(Snapshot(fresh), expected);
    // Only "save" in the new user folder: no working folder is left behind.
    EXPECT_EQ(Names(sr_test::TestDir() + "/other/user"), std::set<std::string>{"save"});

    sr_test::WriteFile(save_ + "/top.sav", "changed");
    sr_test::WriteFile(save_ + "/extra.sav", "not in the archive");
    const auto replaced = Snapshot(save_);
    // A trailing slash on the folder path must still replace the same folder.
    ASSERT_EQ(Unpack(archive, save_ + "/"), SaveArchiveResult::kOk);
    EXPECT_EQ(Snapshot(save_), expected);
    // The replaced folder is kept whole as a snapshot.
    const SaveSnapshots snapshots = SaveSnapshots::ForSaveFolder(wxString::FromUTF8(save_));
    // Exactly one snapshot: the folder that was replaced.
    ASSERT_EQ(snapshots.List().size(), 1u);
    EXPECT_EQ(Snapshot(snapshots.Root() + "/" + snapshots.List()[0].name), replaced);
    EXPECT_EQ(Names(base_), std::set<std::string>{"save"});
    EXPECT_EQ(sr_test::ReadFile(outside_ + "/secret"), "outside");
}

// Archives written elsewhere may name folders in entries of their own; they
// unpack as before, an empty folder included.
TEST_F(SaveArchiveTest, ArchivesWithFolderEntriesStillUnpack) {
    // Fields in order: name, data, link, folder.
    const std::string archive = BuildArchive({{"sub/", "", false, true},
                                              {"sub/a.dat", "a"},
                                              {"emptydir/", "", false, true},
                                              {"g00.sav", "g"}});
    ASSERT_EQ(Unpack(archive, save_), SaveArchiveResult::kOk);
    std::map<std::string, std::string> kinds;
    // Keeps only the kind, the first word, since the archive's times are not checked here.
    for (const auto& [name, what] : Snapshot(save_)) {
        kinds[name] = what.substr(0, what.find(' '));
    }
    const std::map<std::string, std::string> expected = {
        {"emptydir", "folder"}, {"g00.sav", "file"}, {"sub", "folder"}, {"sub/a.dat", "file"}};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(sr_test::ReadFile(save_ + "/sub/a.dat"), "a");
}

// What an empty save folder uploads must not wipe another machine's saves: an
// archive that yields no file is a success that changes nothing.
TEST_F(SaveArchiveTest, AnArchiveWithoutFilesLeavesTheSaveFolderAsItWas) {
    const std::string empty = sr_test::TestDir() + "/empty";
    fs::create_directories(empty);
    const std::string folders = sr_test::TestDir() + "/folders";
    fs::create_directories(folders + "/a/b");
    fs::create_directories(folders + "/c");
    const struct {
        const char* name;
        std::string archive;
    } rows[] = {
        {"no entries (an empty save folder packed)", Pack(empty)},
        {"empty subfolders packed", Pack(folders)},
        {"only folder entries",
         BuildArchive(
             {{"a/", "", false, true}, {"a/b/", "", false, true}, {"c/", "", false, true}})},
        {"only unsafe entries", BuildArchive({{"../evil", "x"}, {"C:/evil", "y"}})},
    };
    const auto before = Snapshot(save_);
    for (const auto& row : rows) {
        // Each row must succeed and still leave both the save folder and the user folder
        // unchanged.
        EXPECT_EQ(Unpack(row.archive, save_), SaveArchiveResult::kOk) << row.name;
        EXPECT_EQ(Snapshot(save_), before) << row.name;
        EXPECT_EQ(Names(base_), std::set<std::string>{"save"}) << row.name;
    }
}

// Nothing but plain files and folders is packed: anything else fails the
// pack (a save must not go out with a file missing), naming the entry and why.
TEST_F(SaveArchiveTest, PackRefusesLinksSpecialAndUnreadableFiles) {
    std::vector<sr_test::UnpackableEntry> rows = sr_test::UnpackableEntries(outside_ + "/secret");
    // Root can read a file with mode 0, so the file is given to an unprivileged user and packing
    // runs without root.
    rows.push_back({"unreadable file", "locked",
                    [](const std::string& path) {
                        sr_test::WriteFile(path, "locked");
                        sr_test::GiveToUnprivileged(path);
                        return ::chmod(path.c_str(), 0);
                    },
                    "Permission denied"});
    fs::create_directories(save_ + "/sub");
    // The unprivileged run must be able to reach the save folder.
    sr_test::GiveToUnprivileged(base_);
    for (const sr_test::UnpackableEntry& row : rows) {
        const std::string path = save_ + "/sub/" + row.file;
        ASSERT_EQ(row.make(path), 0) << row.name;
        // `refused` is the lambda's result, computed in the run without root.
        const bool refused = sr_test::RunWithoutRoot([&] {
            wxMemoryBuffer archive;
            std::string reason;
            const SaveArchiveResult result =
                PackSaveFolder(wxString::FromUTF8(save_), archive, reason);
            // For example "\"sub/locked\": Permission denied"; the name is relative to the save
            // folder.
            const std::string expected = "\"sub/" + std::string(row.file) + "\": " + row.why;
            // A refused pack must also leave the output buffer empty.
            return result == SaveArchiveResult::kUnreadable && archive.GetDataLen() == 0 &&
                   reason.find(expected) != std::string::npos;
        });
        EXPECT_TRUE(refused) << row.name;
        // Removed, so that each row leaves exactly one bad entry in the folder.
        fs::remove(path);
    }
}

TEST_F(SaveArchiveTest, PackRefusesANameTheCodePageCantHold) {
    // This name has no CP932 bytes.
    sr_test::WriteFile(save_ + "/\xed\x95\x9c.sav", "hangul"); // 한
    wxMemoryBuffer archive;
    std::string reason;
    EXPECT_EQ(PackSaveFolder(wxString::FromUTF8(save_), archive, reason),
              SaveArchiveResult::kNameNotInCodePage);
    // The reason names the file in its UTF-8 form.
    EXPECT_NE(reason.find("\xed\x95\x9c.sav"), std::string::npos) << reason;
    EXPECT_EQ(archive.GetDataLen(), 0u);
}

// An unsafe entry is left out, with a log line, and the rest unpacked: the
// entries go to a fresh folder, so none can have reached anywhere else.
TEST_F(SaveArchiveTest, UnsafeEntriesAreSkippedAndTheRestUnpacked) {
    // outside_ without its leading "/".
    const std::string absoluteName = outside_.substr(1) + "/evil";
    struct Row {
        const char* name;
        std::string archive;
        std::map<std::string, std::string> tree; // the save folder afterwards
        const char* logged;                      // in the skip's log line
    };
    // Times appear as 0 because the loop below sets them to 0.
    const std::map<std::string, std::string> okOnly = {{"ok.sav", "file 0 ok"}};
    const Row rows[] = {
        {"dot dot", BuildArchive({{"ok.sav", "ok"}, {"../evil", "x"}}), okOnly, "\"../evil\""},
        {"dot dot inside", BuildArchive({{"sub/../../evil", "x"}, {"ok.sav", "ok"}}), okOnly,
         "\"sub/../../evil\""},
        {"absolute",
         Patch(BuildArchive({{"Q" + absoluteName, "x"}, {"ok.sav", "ok"}}), "Q" + absoluteName,
               "/" + absoluteName),
         okOnly, "empty or absolute"},
        {"backslash", BuildArchive({{"..\\evil", "x"}, {"ok.sav", "ok"}}), okOnly, "\"..\\evil\""},
        {"drive", BuildArchive({{"C:/evil", "x"}, {"ok.sav", "ok"}}), okOnly, "\"C:/evil\""},
        {"below an entry stored as a link",
         BuildArchive({{"link", outside_, true}, {"link/evil", "x"}, {"ok.sav", "ok"}}),
         {{"link", "file 0 " + outside_}, {"ok.sav", "file 0 ok"}},
         "goes through a symbolic link or a file"},
        {"file then folder of the same name",
         BuildArchive({{"a", "x"}, {"a/evil", "x"}, {"ok.sav", "ok"}}),
         {{"a", "file 0 x"}, {"ok.sav", "file 0 ok"}},
         "goes through a symbolic link or a file"},
        {"duplicate",
         BuildArchive({{"a", "x"}, {"a", "y"}, {"ok.sav", "ok"}}),
         {{"a", "file 0 x"}, {"ok.sav", "file 0 ok"}},
         "comes twice"},
    };
    const auto outsideBefore = Snapshot(outside_);
    for (const Row& row : rows) {
        // Collects the log lines written while it exists.
        sr_test::WorkerLogLines log;
        EXPECT_EQ(Unpack(row.archive, save_), SaveArchiveResult::kOk) << row.name;
        // Flushes buffered log messages so they reach `log` before it is read.
        wxLog::FlushActive();
        auto tree = Snapshot(save_);
        for (auto& [path, what] : tree) { // the archive's times aren't the point here
            if (what.rfind("file ", 0) == 0) {
                // find(' ', 5) finds the space after the time, so "file 1700000000 ok" becomes
                // "file 0 ok".
                what = "file 0 " + what.substr(what.find(' ', 5) + 1);
            }
        }
        EXPECT_EQ(tree, row.tree) << row.name;
        EXPECT_EQ(Names(base_), std::set<std::string>{"save"}) << row.name;
        EXPECT_EQ(Snapshot(outside_), outsideBefore) << row.name;
        std::string lines;
        for (const std::string& line : log.Lines()) {
            lines += line + "\n";
        }
        EXPECT_NE(lines.find("skipped"), std::string::npos) << row.name << ": " << lines;
        EXPECT_NE(lines.find(row.logged), std::string::npos) << row.name << ": " << lines;
    }
}

TEST_F(SaveArchiveTest, HostileArchivesLeaveTheSaveFolderAsItWas) {
    // 4000 equal bytes deflate to a short stream.
    const std::string good = BuildArchive({{"a.sav", std::string(4000, 'a')}});
    std::string badCrc = good;
    badCrc[14] ^= 0x01; // CRC-32 of the local header
    std::string badDeflate = good;
    // The local header is 30 bytes plus the 5-byte name "a.sav", so the data starts at offset 35
    // and bytes 40 to 43 fall inside it.
    for (std::size_t i = 40; i < 44; ++i) {
        badDeflate[i] = '\xff'; // inside the deflate data of "a.sav"
    }
    struct Row {
        const char* name;
        std::string archive;
        SaveArchiveResult expected;
        SaveArchiveLimits limits;
    };
    // At most 4 entries, so five entries are too many.
    const SaveArchiveLimits limits = {1 << 20, 4};
    const Row rows[] = {
        {"not in the code page", BuildArchive({{"\x81\x20", "x"}}),
         SaveArchiveResult::kNameNotInCodePage, limits},
        {"zip bomb",
         BuildArchive({{"a", std::string(600 << 10, '\0')}, {"b", std::string(600 << 10, '\0')}}),
         SaveArchiveResult::kTooLarge, limits},
        {"too many entries", BuildArchive({{"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}, {"5", ""}}),
         SaveArchiveResult::kTooManyEntries, limits},
        {"bad CRC", badCrc, SaveArchiveResult::kDamaged, limits},
        {"damaged deflate stream", badDeflate, SaveArchiveResult::kDamaged, limits},
        {"truncated", good.substr(0, good.size() / 2), SaveArchiveResult::kDamaged, limits},
        {"directory cut off", good.substr(0, good.size() - 10), SaveArchiveResult::kDamaged,
         limits},
        {"not an archive", std::string("PK\x05\x06 nonsense"), SaveArchiveResult::kDamaged, limits},
        {"empty input", std::string(), SaveArchiveResult::kDamaged, limits},
    };
    const auto before = Snapshot(save_);
    // Snapshots the whole test folder, so files written or left anywhere beside the save folder
    // also count as a failure.
    const auto outsideBefore = Snapshot(sr_test::TestDir());
    for (const Row& row : rows) {
        EXPECT_EQ(Unpack(row.archive, save_, row.limits), row.expected) << row.name;
        EXPECT_EQ(Snapshot(save_), before) << row.name;
        EXPECT_EQ(Names(base_), std::set<std::string>{"save"}) << row.name;
        EXPECT_EQ(Snapshot(sr_test::TestDir()), outsideBefore) << row.name;
    }
    // The undamaged archive unpacks under the same limits, so each row's failure comes from its
    // damage.
    EXPECT_EQ(Unpack(good, save_, limits), SaveArchiveResult::kOk); // the rows' base is sound

    // A link planted in the save folder is never written through: the entries
    // go to a fresh folder, where "planted" is a folder of its own.
    fs::create_symlink(outside_, save_ + "/planted");
    EXPECT_EQ(Unpack(BuildArchive({{"planted/evil", "x"}}), save_), SaveArchiveResult::kOk);
    EXPECT_EQ(Names(outside_), std::set<std::string>{"secret"});
    EXPECT_EQ(sr_test::ReadFile(save_ + "/planted/evil"), "x");
    // The unpack replaced the link with a real folder.
    EXPECT_FALSE(fs::is_symlink(save_ + "/planted"));
}

// An unpack whose owner gave up replaces nothing, whether the cancel is seen
// between entries or only at the swap (an archive without entries).
TEST_F(SaveArchiveTest, AGivenUpUnpackReplacesNothing) {
    const auto before = Snapshot(save_);
    sr::CancelFlag cancel;
    // Cancelled before the call.
    cancel.Cancel();
    // One archive has an entry and one has none, so the cancel is seen once between entries and
    // once only at the swap.
    for (const std::string& archive : {BuildArchive({{"a.sav", "new"}}), BuildArchive({})}) {
        std::string reason;
        EXPECT_EQ(UnpackSaveArchive(archive.data(), archive.size(), wxString::FromUTF8(save_),
                                    {1 << 20, 100}, reason, cancel),
                  SaveArchiveResult::kCancelled);
        EXPECT_EQ(Snapshot(save_), before);
        EXPECT_EQ(Names(base_), std::set<std::string>{"save"});
    }
}

// What a launcher killed part way through an unpack leaves, and what the
// next unpack (or start-up) makes of it.
TEST_F(SaveArchiveTest, RecoversFromEachInterruptedState) {
    // save, fresh and old say whether "save", "save.new.abcdef" and "save.old.abcdef" exist before
    // recovery.
    struct Row {
        const char* name;
        bool save, fresh, old;
        const char* expectedTop;     // contents of "save/top.sav" afterwards
        std::set<std::string> names; // of the user folder afterwards
        bool recovered;
        std::multiset<std::string> kept; // "top.sav" of each snapshot afterwards
    };
    // Traced: with save and new, the new folder is dropped. With new and old but no save, the old
    // folder becomes "save" again. With save and old, old is kept as a snapshot. With all three,
    // both are kept as snapshots.
    const Row rows[] = {
        {"killed while unpacking", true, true, false, "top level", {"save"}, true, {}},
        {"killed between the renames", false, true, true, "old", {"save"}, true, {}},
        {"killed before the old folder was kept",
         true,
         false,
         true,
         "top level",
         {"save"},
         true,
         {"old"}},
        {"save folder recreated after a crash between the renames",
         true,
         true,
         true,
         "top level",
         {"save"},
         true,
         {"new", "old"}},
    };
    const SaveSnapshots snapshots = SaveSnapshots::ForSaveFolder(wxString::FromUTF8(save_));
    for (const Row& row : rows) {
        // Each row starts from an empty user folder and no snapshots.
        fs::remove_all(base_);
        fs::remove_all(snapshots.Root());
        if (row.save) {
            sr_test::WriteFile(save_ + "/top.sav", "top level");
        }
        if (row.fresh) {
            sr_test::WriteFile(save_ + ".new.abcdef/top.sav", "new");
        }
        if (row.old) {
            sr_test::WriteFile(save_ + ".old.abcdef/top.sav", "old");
        }
        EXPECT_EQ(RecoverSaveFolderSwap(wxString::FromUTF8(save_)), row.recovered) << row.name;
        EXPECT_EQ(sr_test::ReadFile(save_ + "/top.sav"), row.expectedTop) << row.name;
        EXPECT_EQ(Names(base_), row.names) << row.name;
        std::multiset<std::string> kept;
        for (const SaveSnapshotInfo& info : snapshots.List()) {
            kept.insert(sr_test::ReadFile(snapshots.Root() + "/" + info.name + "/top.sav"));
        }
        EXPECT_EQ(kept, row.kept) << row.name;
        const std::string archive = BuildArchive({{"top.sav", "downloaded"}});
        // An unpack afterwards succeeds exactly when recovery did.
        EXPECT_EQ(Unpack(archive, save_) == SaveArchiveResult::kOk, row.recovered) << row.name;
    }
}

} // namespace
