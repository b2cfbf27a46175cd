/*
 * Tests that take-over downloads a save list and one save-data reply, checks it, and replaces only
 * t00.sav in the save folder. TakeOverTest::Run sends every request through a fake getter that
 * answers from replies_ and records each path in asked_, so each test first calls Serve for the
 * paths it expects. The helpers build MessagePack replies and ZIP payloads in memory, so results
 * can be checked for each kind of damage without a server. The TakeOverFlow tests check the
 * questions, waits, messages and causes it records in a scripted view, and the last test uses the
 * real HTTP transport against a closed port and an unresolvable host.
 */
#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/msgpack/mp_writer.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "launcher/src/core/savedata/save_archive.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "launcher/src/core/savedata/take_over.h"
#include "launcher/src/core/savedata/take_over_flow.h"
#include "tests/launcher/folder_names.h"
#include "tests/launcher/save_data_test_view.h"
#include "tests/support/closed_port.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_env.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sr::http::PlainOutcome;

// The list and download paths for product 5, with the session key "key" and user id "abc" that Run
// passes to TakeOverSaveData.
const char kListPath[] = "/products/5/save_data.mpac?session_key=key&user_id=abc";
const char kDownloadPath[] = "/products/5/save_data/1/download.mpac?session_key=key&user_id=abc";

// Writes a map header with the entry count, then each key as a raw followed by whatever its
// callback writes; std::map sorts the keys, so DownloadReply writes body, md5, return_code in that
// order.
std::string Map(const std::map<std::string, std::function<void(sr::mp::Writer&)>>& entries) {
    sr::mp::Writer w;
    w.MapHeader(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [key, value] : entries) {
        w.Raw(key);
        value(w);
    }
    return w.Bytes();
}

// Int and Raw wrap one value as a writer callback, so they can sit in the table that Map takes.
auto Int(std::int64_t value) {
    return [value](sr::mp::Writer& w) { w.Int(value); };
}
auto Raw(const std::string& value) {
    return [value](sr::mp::Writer& w) { w.Raw(value); };
}

// Builds a list reply whose save_data array holds either no element or one map with only
// updated_at; the "list time 0" row shows that an updated_at of 0 counts as no save data.
std::string ListReply(std::int64_t code, std::int64_t updatedAt, bool empty = false) {
    return Map({{"return_code", Int(code)}, {"save_data", [=](sr::mp::Writer& w) {
                                                 w.ArrayHeader(empty ? 0 : 1);
                                                 if (!empty) {
                                                     w.MapHeader(1);
                                                     w.Raw("updated_at");
                                                     w.Int(updatedAt);
                                                 }
                                             }}});
}

// The digest as CalcMD5 gives it; the "digest in upper case" row expects kBroken, so this text
// must differ from its upper-case form.
std::string Md5(const std::string& bytes) {
    wxString digest;
    CalcMD5(bytes.data(), bytes.size(), digest);
    return digest.utf8_string();
}

// An empty md5 means the correct digest of body is used; pass a digest to test a mismatch.
std::string DownloadReply(const std::string& body, std::string md5 = std::string()) {
    return Map({{"body", Raw(body)},
                {"md5", Raw(md5.empty() ? Md5(body) : md5)},
                {"return_code", Int(0)}});
}

// A ZIP of the files given as relative path -> contents.
std::string ArchiveOf(const std::map<std::string, std::string>& files) {
    // The source folder is cleared first, so files from an earlier call never end up in this
    // archive.
    const std::string folder = sr_test::TestDir() + "/archive-src";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, contents] : files) {
        sr_test::WriteFile(folder + "/" + name, contents);
    }
    wxMemoryBuffer archive;
    std::string why;
    EXPECT_EQ(PackSaveFolder(wxString::FromUTF8(folder), archive, why), SaveArchiveResult::kOk);
    return std::string(static_cast<const char*>(archive.GetData()), archive.GetDataLen());
}

// The payload map; no reg_key when `regKey` is null.
std::string Payload(const std::string& archive, const char* regKey = "K1,K2") {
    if (regKey == nullptr) {
        return Map({{"data", Raw(archive)}});
    }
    return Map({{"data", Raw(archive)}, {"reg_key", Raw(regKey)}});
}

// Fixture that runs TakeOverSaveData against canned replies and a save folder under the test
// directory.
class TakeOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The signed-in user "abc" is stored before each test, matching the user id that Run and
        // the request paths use.
        WriteRegValue("LastSignInUser", "abc");
        save_ = sr_test::TestDir() + "/home/.local/share/Hollowpeak/Stonereach/"
                                     "900150983cd24fb0d6963f7d28e17f72/save";
    }

    // Each call starts with an empty asked_, so a test can count only the requests made by that
    // run.
    TakeOverResult Run(const char* product = "5",
                       const sr::CancelFlag& cancel = sr::CancelFlag::Never()) {
        asked_.clear();
        const TakeOverGet get = [this](const std::string& path, wxMemoryBuffer& reply,
                                       const sr::CancelFlag&, sr::http::NetFailure&) {
            asked_.push_back(path);
            if (onGet_) {
                onGet_(path);
            }
            // A path that was never served answers kRequestFailed; this is how the "download
            // failed" row is produced.
            const auto found = replies_.find(path);
            if (found == replies_.end()) {
                return PlainOutcome::kRequestFailed;
            }
            reply.AppendData(found->second.second.data(), found->second.second.size());
            return found->second.first;
        };
        // The state callback ignores progress, and appError_ is passed so the test can read the
        // code that the run leaves.
        return TakeOverSaveData(
            {product, "key", "abc", wxString::FromUTF8(save_), 1 << 20}, get, cancel,
            [](TakeOverState) {}, appError_);
    }

    // Replaces any earlier reply for the same path; the outcome defaults to a normal body.
    void Serve(const std::string& path, const std::string& body,
               PlainOutcome outcome = PlainOutcome::kBody) {
        replies_[path] = {outcome, body};
    }

    std::string save_;
    std::map<std::string, std::pair<PlainOutcome, std::string>> replies_;
    std::vector<std::string> asked_;
    std::function<void(const std::string& path)> onGet_;
    // Starts at -1, yet every row of the result table expects 0 or 0x57, so each run must write
    // it.
    int appError_ = -1;
};

// The archive with the CRC in its first entry's local header changed.
std::string WithWrongCrc(std::string archive) {
    // Offset 14 is where the CRC-32 field begins in a ZIP local header, after the 4-byte signature
    // and five 2-byte fields; XOR with 0xff changes every bit of its first byte.
    archive[14] = static_cast<char>(archive[14] ^ 0xff);
    return archive;
}

// Each row sets up the list reply and possibly a download reply, then checks the result, how many
// requests were made, the application error code, and that t00.sav kept its old contents.
TEST_F(TakeOverTest, ResultCodesOfEachKindOfReply) {
    const std::string good = ArchiveOf({{"g00.sav", "earlier title"}});
    struct Row {
        const char* name;
        std::string list;
        PlainOutcome listOutcome;
        std::string download;
        TakeOverResult expected;
        int requests;
    };
    const Row rows[] = {
        {"host not resolved", "", PlainOutcome::kHostNotResolved, "",
         TakeOverResult::kHostNotResolved, 1},
        {"list refused", ListReply(1, 100), PlainOutcome::kBody, "", TakeOverResult::kRefused, 1},
        {"list not msgpack", "nonsense", PlainOutcome::kBody, "", TakeOverResult::kRefused, 1},
        {"empty list", ListReply(0, 0, true), PlainOutcome::kBody, "", TakeOverResult::kNoSaveData,
         1},
        {"list time 0", ListReply(0, 0), PlainOutcome::kBody, "", TakeOverResult::kNoSaveData, 1},
        {"download failed", ListReply(0, 100), PlainOutcome::kBody, "",
         TakeOverResult::kRequestFailed, 2},
        {"download refused", ListReply(0, 100), PlainOutcome::kBody, Map({{"return_code", Int(3)}}),
         TakeOverResult::kRefused, 2},
        {"download without return code", ListReply(0, 100), PlainOutcome::kBody,
         Map({{"body", Raw(Payload(good))}}), TakeOverResult::kBroken, 2},
        {"digest in upper case", ListReply(0, 100), PlainOutcome::kBody,
         DownloadReply(Payload(good), wxString(Md5(Payload(good))).Upper().utf8_string()),
         TakeOverResult::kBroken, 2},
        {"no reg_key", ListReply(0, 100), PlainOutcome::kBody,
         DownloadReply(Payload(good, nullptr)), TakeOverResult::kBroken, 2},

        {"payload not msgpack", ListReply(0, 100), PlainOutcome::kBody, DownloadReply("nonsense"),
         TakeOverResult::kBroken, 2},
        {"damaged archive", ListReply(0, 100), PlainOutcome::kBody,
         DownloadReply(Payload(good.substr(0, good.size() - 40))), TakeOverResult::kBroken, 2},
        // The entry's bytes are all there but don't match their CRC: the
        // reading must end with an error, not wait for an end of file.
        {"entry with a wrong CRC", ListReply(0, 100), PlainOutcome::kBody,
         DownloadReply(Payload(WithWrongCrc(good))), TakeOverResult::kBroken, 2},
    };
    // replies_ is cleared for each row so a download served by an earlier row cannot answer this
    // one.
    for (const Row& row : rows) {
        replies_.clear();
        Serve(kListPath, row.list, row.listOutcome);
        // No download is served when the row leaves it empty, so any download request fails
        // through Run's fallback.
        if (!row.download.empty()) {
            Serve(kDownloadPath, row.download);
        }
        // t00.sav is rewritten as "before" for each row, so the check after the run shows that
        // this row wrote nothing.
        sr_test::WriteFile(save_ + "/t00.sav", "before");
        EXPECT_EQ(Run(), row.expected) << row.name;
        EXPECT_EQ(static_cast<int>(asked_.size()), row.requests) << row.name;
        // Only a failed download leaves a code (87) for the application error state.
        EXPECT_EQ(appError_, std::string(row.name) == "download failed" ? 0x57 : 0) << row.name;
        EXPECT_EQ(sr_test::ReadFile(save_ + "/t00.sav"), "before") << row.name;
    }
}

// A one-entry archive of g00.sav, stored or deflated, as another program may
// have made it.
std::string OneEntryArchive(const std::string& contents, wxZipMethod method) {
    // The zip stream sits in its own scope so Close has written the central directory before the
    // memory is read; PutNextEntry takes ownership of the new entry.
    wxMemoryOutputStream memory;
    {
        wxZipOutputStream zip(memory);
        auto* entry = new wxZipEntry("g00.sav");
        entry->SetMethod(method);
        zip.PutNextEntry(entry);
        zip.Write(contents.data(), contents.size());
        zip.Close();
    }
    // The stream's bytes are copied into a string of exactly its size.
    std::string bytes(memory.GetSize(), '\0');
    memory.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Every way an entry's reading can break ends the take-over as damaged, at
// once: none may leave the reading waiting for an end of file.
TEST_F(TakeOverTest, AnEntryThatCantBeReadEndsAsDamaged) {
    // About 4000 short lines that repeat every 97, so deflate shrinks them and the stored and
    // deflated archives differ in size and layout.
    std::string contents;
    for (int i = 0; i < 4000; ++i) {
        contents += "save line " + std::to_string(i % 97) + "\n";
    }
    const std::string stored = OneEntryArchive(contents, wxZIP_METHOD_STORE);
    const std::string deflated = OneEntryArchive(contents, wxZIP_METHOD_DEFLATE);
    // Assumes the local header has no extra field, so the entry data starts right after the 30
    // fixed bytes and the 7-byte name.
    const std::size_t dataStart = 30 + 7; // the local header and the name "g00.sav"
    // XOR with 0x5a changes each of the 16 bytes starting at `at`, damaging the data without
    // shortening it.
    auto mangled = [&](std::string archive, std::size_t at) {
        for (std::size_t i = at; i < at + 16; ++i) {
            archive[i] = static_cast<char>(archive[i] ^ 0x5a);
        }
        return archive;
    };
    const struct {
        const char* name;
        std::string archive;
    } rows[] = {
        {"stored, wrong CRC", WithWrongCrc(stored)},
        {"deflated, wrong CRC", WithWrongCrc(deflated)},
        {"deflated, bad deflate data", mangled(deflated, dataStart + 40)},
        {"deflated, bad data at its start", mangled(deflated, dataStart)},
        {"stored, cut in its data", stored.substr(0, dataStart + contents.size() / 2)},
        {"deflated, cut in its data", deflated.substr(0, dataStart + 60)},
    };
    // Every damaged variant must end as kBroken and leave t00.sav as it was; the length of the
    // take-over itself is not checked here.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        replies_.clear();
        Serve(kListPath, ListReply(0, 100));
        Serve(kDownloadPath, DownloadReply(Payload(row.archive)));
        sr_test::WriteFile(save_ + "/t00.sav", "before");
        EXPECT_EQ(Run(), TakeOverResult::kBroken);
        EXPECT_EQ(sr_test::ReadFile(save_ + "/t00.sav"), "before");
    }
    // The same archives whole are taken.
    for (const std::string* whole : {&stored, &deflated}) {
        replies_.clear();
        Serve(kListPath, ListReply(0, 100));
        Serve(kDownloadPath, DownloadReply(Payload(*whole)));
        EXPECT_EQ(Run(), TakeOverResult::kDone);
        EXPECT_EQ(sr_test::ReadFile(save_ + "/t00.sav"), contents);
    }
}

TEST_F(TakeOverTest, OnlyATopLevelG00SavIsTakenAndReplacesT00Sav) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> files;
        const char* expected; // contents of t00.sav afterwards
        std::string regKey = "K1,K2";
    };
    const Row rows[] = {
        {"top level", {{"g00.sav", "taken"}, {"g01.sav", "not taken"}}, "taken"},
        {"upper case", {{"G00.SAV", "wrong case"}}, "before"},
        {"in a folder", {{"sub/g00.sav", "nested"}}, "before"},
        // reg_key is never used: bytes the code page can't read, or a very
        // long list, are no reason to refuse the take-over.
        {"reg_key not in the code page", {{"g00.sav", "taken"}}, "taken", "\x81\x20\xff,K2"},
        {"very long reg_key", {{"g00.sav", "taken"}}, "taken", std::string(300000, 'K')},
    };
    // Each row expects kDone even when nothing matches, as with "upper case" and "in a folder",
    // where t00.sav stays "before".
    for (const Row& row : rows) {
        replies_.clear();
        Serve(kListPath, ListReply(0, 100));
        Serve(kDownloadPath, DownloadReply(Payload(ArchiveOf(row.files), row.regKey.c_str())));
        // The folder is cleared so each row starts with only t00.sav and g00.sav.
        fs::remove_all(save_);
        sr_test::WriteFile(save_ + "/t00.sav", "before");
        sr_test::WriteFile(save_ + "/g00.sav", "this game's own");
        EXPECT_EQ(Run(), TakeOverResult::kDone) << row.name;
        EXPECT_EQ(sr_test::ReadFile(save_ + "/t00.sav"), row.expected) << row.name;
        EXPECT_EQ(sr_test::ReadFile(save_ + "/g00.sav"), "this game's own") << row.name;
    }

    // The take-over kept the save folder as it was before it wrote "t00.sav".
    const SaveSnapshots kept = SaveSnapshots::ForSaveFolder(wxString::FromUTF8(save_));
    // Reads back the snapshots taken of the save folder during the runs above.
    const std::vector<SaveSnapshotInfo> list = kept.List();
    ASSERT_FALSE(list.empty());
    // The first listed snapshot must be one named for a take-over, and it holds t00.sav as it was
    // before the write.
    EXPECT_NE(list[0].name.find("-take-over"), std::string::npos) << list[0].name;
    EXPECT_EQ(sr_test::ReadFile(kept.Root() + "/" + list[0].name + "/t00.sav"), "before");

    // Product "7" in both paths; a missing save folder is made.
    replies_.clear();
    // Product 7 must appear in both the list path and the download path, otherwise the fake getter
    // fails the request.
    Serve("/products/7/save_data.mpac?session_key=key&user_id=abc", ListReply(0, 100));
    Serve("/products/7/save_data/1/download.mpac?session_key=key&user_id=abc",
          DownloadReply(Payload(ArchiveOf({{"g00.sav", "plus"}}))));
    // With the save folder gone, the run must create it before writing t00.sav.
    fs::remove_all(save_);
    EXPECT_EQ(Run("7"), TakeOverResult::kDone);
    EXPECT_EQ(asked_.size(), 2u);
    EXPECT_EQ(sr_test::ReadFile(save_ + "/t00.sav"), "plus");

    // A save folder that can't be made is a failure, not a success.
    fs::remove_all(save_);
    // A regular file at the save folder's path makes creating the folder fail, so the run must
    // report kWriteFailed.
    sr_test::WriteFile(save_, "a file in the way");
    EXPECT_EQ(Run("7"), TakeOverResult::kWriteFailed);
}

// The cancel is set while the download is served, so the complete reply arrives after the owner
// has already given up.
TEST_F(TakeOverTest, ACancelBeforeTheWriteLeavesT00SavAlone) {
    Serve(kListPath, ListReply(0, 100));
    Serve(kDownloadPath, DownloadReply(Payload(ArchiveOf({{"g00.sav", "too late"}}))));
    sr_test::WriteFile(save_ + "/t00.sav", "before");
    sr::CancelFlag cancel;
    // The reply is complete when the owner gives up: nothing may be written.
    onGet_ = [&cancel](const std::string& path) {
        // Only the download request sets the cancel; the list request runs as usual.
        if (path == kDownloadPath) {
            cancel.Cancel();
        }
    };
    // Any result but kDone is accepted; the test only requires that no write happens.
    EXPECT_NE(Run("5", cancel), TakeOverResult::kDone);
    EXPECT_EQ(sr_test::ReadFile(save_ + "/t00.sav"), "before");
}

// The first answer declines and must make no request; the second accepts, and the request fails
// with host not resolved.
TEST_F(TakeOverTest, FlowAsksFirstAndShowsTheResultsMessage) {
    sr_test::ScriptedSaveView view;
    int gets = 0;
    TakeOverFlow flow(
        view, "key", "abc",
        [&gets](const std::string&, wxMemoryBuffer&, const sr::CancelFlag&,
                sr::http::NetFailure& failure) {
            ++gets;
            failure = {sr::http::FailureCause::kNameNotResolved, 0, "svc.invalid", 80};
            return PlainOutcome::kHostNotResolved;
        });
    // The view answers the questions in order: false for the first Run, true for the second.
    view.answers = {false, true};
    flow.Run(kTakeOverProduct3Plus);
    EXPECT_EQ(gets, 0);
    // The accepted run stops after the list request fails, so there is only one request in all.
    flow.Run(kTakeOverProduct3Plus);
    EXPECT_EQ(gets, 1);
    const std::string question = "ダウンロードの確認|ネットワークからKestrelmark3のセーブデータを"
                                 "ダウンロードします。\n注意：ローカルのセーブデータは上書きされま"
                                 "す！";
    // The same question is asked on both runs, but only the accepted run shows the wait text and
    // an error box.
    EXPECT_EQ(view.questions, (std::vector<std::string>{question, question}));
    EXPECT_EQ(view.waits, std::vector<std::string>{"セーブデータをダウンロードします"});
    EXPECT_EQ(view.messages, std::vector<std::string>{"サーバーに接続できません|サーバーに接続でき"
                                                      "ませんでした。\n\nネットワークの設定などを"
                                                      "確認してください。"});
    // The box adds why, as its secondary text.
    const sr::http::NetFailure unresolved{sr::http::FailureCause::kNameNotResolved, 0,
                                          "svc.invalid", 80};
    // The cause line is built from the same failure that the getter reported.
    EXPECT_EQ(view.causes, std::vector<std::string>{sr::http::CauseLine(unresolved).utf8_string()});
    EXPECT_EQ(flow.Result(), TakeOverResult::kHostNotResolved);

    // A failed download: the flow records 87 for the application error state.
    sr::SetAppError(0, wxString());
    // This getter fails any download path and answers every other request with a one-entry list.
    TakeOverFlow failing(view, "key", "abc",
                         [](const std::string& path, wxMemoryBuffer& reply, const sr::CancelFlag&,
                            sr::http::NetFailure&) {
                             if (path.find("download") != std::string::npos) {
                                 return PlainOutcome::kRequestFailed;
                             }
                             const std::string list = ListReply(0, 100);
                             reply.AppendData(list.data(), list.size());
                             return PlainOutcome::kBody;
                         });
    // One true answer is enough, since the flow asks a single question.
    view.answers = {true};
    failing.Run(kTakeOverProduct3);
    EXPECT_EQ(failing.Result(), TakeOverResult::kRequestFailed);
    EXPECT_EQ(sr::GetAppErrorCode(), 0x57);
}

// A take-over that finds the disk full says so, naming the save folder,
// instead of an unknown error; the old "t00.sav" stays and nothing is left
// beside it. The user folder lives on a file system of 64 KiB.
TEST_F(TakeOverTest, AFullDiskIsNamedAsTheCause) {
    // The small disk is mounted on the folder above save_, so the save folder and anything written
    // beside it share its 64 KiB.
    const std::string userFolder = fs::path(save_).parent_path().string();
    // The disk must stay mounted for the whole test, so it is a local object that lives until the
    // test ends.
    const sr_test::SmallDisk disk(userFolder, 64 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Why();
    sr_test::WriteFile(save_ + "/t00.sav", "before");
    // 200000 incompressible bytes cannot fit into 64 KiB even after compression, so writing
    // g00.sav's contents must run out of space.
    const std::string noise = sr_test::Incompressible(200000);
    Serve(kListPath, ListReply(0, 100));
    Serve(kDownloadPath, DownloadReply(Payload(ArchiveOf({{"g00.sav", noise}}))));
    sr_test::ScriptedSaveView view;
    // replies_.at makes any path that was not served end the request by throwing instead of
    // returning a failure.
    TakeOverFlow flow(view, "key", "abc",
                      [this](const std::string& path, wxMemoryBuffer& reply, const sr::CancelFlag&,
                             sr::http::NetFailure&) {
                          const auto& [outcome, body] = replies_.at(path);
                          reply.AppendData(body.data(), body.size());
                          return outcome;
                      });
    view.answers = {true};
    flow.Run(kTakeOverProduct3);
    // The result must be kDiskFull, not kWriteFailed, and the box's cause line must name the save
    // folder.
    EXPECT_EQ(flow.Result(), TakeOverResult::kDiskFull);
    EXPECT_EQ(view.messages, std::vector<std::string>{"データの書き込みに失敗しました|セーブデータ"
                                                      "を書き込めませんでした。"});
    EXPECT_EQ(view.causes,
              std::vector<std::string>{
                  sr::http::DiskFullCauseLine(wxString::FromUTF8(save_)).utf8_string()});
    EXPECT_EQ(sr_test::ReadFile(save_ + "/t00.sav"), "before");
    // Only t00.sav remains in the save folder, so no partly written or temporary file is left
    // behind.
    EXPECT_EQ(sr_test::Names(save_), std::set<std::string>{"t00.sav"});
}

// The dialog goes while the take-over waits: the flow gives the job up,
// returns only once it has ended, and tells nobody; nothing is written.
TEST_F(TakeOverTest, AWindowThatGoesEndsTheTakeOverBeforeTheFlowReturns) {
    // asked and ended are atomics because the getter runs on another thread while the test thread
    // drives the view.
    sr_test::ScriptedSaveView view;
    std::atomic<bool> asked{false};
    std::atomic<bool> ended{false};
    TakeOverFlow flow(view, "key", "abc",
                      [&](const std::string&, wxMemoryBuffer&, const sr::CancelFlag& cancel,
                          sr::http::NetFailure&) {
                          asked = true;
                          // The getter waits until the cancel is set, or at most 10 s, then spends
                          // another 100 ms ending before it sets ended.
                          const auto limit = std::chrono::steady_clock::now() + 10s;
                          while (!cancel.IsSet() && std::chrono::steady_clock::now() < limit) {
                              std::this_thread::sleep_for(1ms);
                          }
                          std::this_thread::sleep_for(100ms); // giving up takes a moment
                          ended = true;
                          return PlainOutcome::kRequestFailed;
                      });
    view.answers = {true};
    // The scripted wait ends as soon as the request has started, reporting that the view is gone.
    view.stopWhen = [&asked] { return asked.load(); };
    view.stopAs = sr::WaitEnd::kViewGone;
    flow.Run(kTakeOverProduct3);
    // ended can only be true if Run waited out the getter's 100 ms of giving up before it
    // returned.
    EXPECT_TRUE(ended) << "the flow returned while its take-over still ran";
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(sr_test::FileExists(save_ + "/t00.sav"));
}

// The table gives each result code its caption and text joined by "|"; kRequestFailed, kRefused
// and kWriteFailed share the unknown-error box.
TEST(TakeOverMessages, EveryCodeHasItsBox) {
    const std::string unknown =
        "不明なエラーです|不明なエラーが発生しました。\n\nしばらくしてやり直してみてください。";
    const std::pair<TakeOverResult, std::string> rows[] = {
        {TakeOverResult::kDone, "引継ぎが完了ました|データの引継ぎが完了しました。\n\nゲームを起動"
                                "してつづきからを選んでください。"},
        {TakeOverResult::kRequestFailed, unknown},
        {TakeOverResult::kRefused, unknown},
        {TakeOverResult::kNoSaveData,
         "データが見つかりません|指定タイトルのクラウドセーブデータが見つかりませんでした。"},
        {TakeOverResult::kBroken, "データが壊れています|ダウンロードしたデータが壊れています。\n\n"
                                  "しばらくしてやり直してみてください。"},
        {TakeOverResult::kWriteFailed, unknown},
        {TakeOverResult::kDiskFull,
         "データの書き込みに失敗しました|セーブデータを書き込めませんでした。"},
    };
    // Caption and text are joined with "|" so each row can be compared as one string.
    for (const auto& [result, expected] : rows) {
        const TakeOverMessage message = TakeOverMessageOf(result);
        EXPECT_EQ(message.caption.utf8_string() + "|" + message.text.utf8_string(), expected);
    }
}

// Through the real transport: a refused connection is code 2, an unresolvable
// host code 1 without a second request.
TEST(TakeOverTransport, RefusedAndUnresolvable) {
    // ClosedPort gives a port where no connection is accepted, so the real GET is refused.
    sr_test::ClosedPort closed;
    sr::Settings::Mutable().serviceHost = "127.0.0.1";
    sr::Settings::Mutable().httpPort = closed.Port();
    // The real transport, limited to sr::http::kMaxReplyBytes, reporting why it failed through the
    // NetFailure.
    const TakeOverGet get = [](const std::string& path, wxMemoryBuffer& reply,
                               const sr::CancelFlag& cancel, sr::http::NetFailure& failure) {
        return sr::http::PlainGet(path, reply, cancel, sr::http::kMaxReplyBytes, &failure);
    };
    sr::http::NetFailure failure;
    // Runs a take-over with the given getter and fills failure from the run's extra argument.
    const auto run = [&failure](const TakeOverGet& how, int& appError) {
        return TakeOverSaveData(
            {"5", "key", "abc", wxString::FromUTF8(sr_test::TestDir() + "/save"), 1 << 20}, how,
            sr::CancelFlag::Never(), [](TakeOverState) {}, appError, &failure);
    };
    int appError = 0;
    // A refused connection gives kRequestFailed, and the failure names the host and port it tried.
    EXPECT_EQ(run(get, appError), TakeOverResult::kRequestFailed);
    EXPECT_EQ(failure.cause, sr::http::FailureCause::kRefused);
    EXPECT_EQ(failure.Where(), "127.0.0.1:" + std::to_string(closed.Port()));
    // A host under the reserved .invalid name never resolves.
    sr::Settings::Mutable().serviceHost = "nonexistent.invalid";
    int gets = 0;
    // Counts the calls to the real getter, to show that no download is tried after the list fails.
    const TakeOverGet counted = [&gets, &get](const std::string& path, wxMemoryBuffer& reply,
                                              const sr::CancelFlag& cancel,
                                              sr::http::NetFailure& why) {
        ++gets;
        return get(path, reply, cancel, why);
    };
    // Name resolution fails on the list request, so there is only one GET and the result is
    // kHostNotResolved.
    EXPECT_EQ(run(counted, appError), TakeOverResult::kHostNotResolved);
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(failure.cause, sr::http::FailureCause::kNameNotResolved);
}

} // namespace
