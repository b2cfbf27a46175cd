// The service's persistent state in one SQLite file: accounts, sessions, save
// data, patches, known game executables and the notice page. The file runs in
// WAL mode with full syncs, so everything a call has reported as stored
// survives a crash or a restart. Calls are serialised, so one store object may
// be used from the threads of both servers at once.
#pragma once

#include "tools/refservice/credentials.h"
#include "tools/refservice/sqlite_db.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace refservice {

enum class Lookup { kFound, kMissing, kFailed };

struct AccountRecord {
    std::int64_t id = 0;
    std::string email;
    std::string userName; // UTF-8
    PasswordHash password;
};

struct SaveRecord {
    std::string product; // "27", "5", "7"
    std::int64_t slot = 1;
    std::string body; // the package exactly as it is served
    std::string md5;  // lower-case digest of body, taken when it was stored
    std::string regKey;
    std::int64_t updatedAt = 0; // seconds since 1970-01-01 UTC
};

struct PatchRecord {
    std::string fromMd5;   // digest of the executable the patch applies to
    std::string patchMd5;  // digest of the patch file
    std::string version;   // the version once the patch is applied
    std::string fileName;  // the stored file under the patch folder
    std::string extraUrls; // further download addresses, comma-separated, or empty
};

class ServiceStore {
public:
    // Opens or creates the store; false and a reason when the file can't be
    // opened or its tables can't be made.
    bool Open(const std::string& path, std::string* error);
    void Close();

    // Adds an account; false with a reason when the e-mail address or the
    // user name is taken, or the store fails.
    bool AddAccount(const std::string& email, const std::string& userName,
                    const PasswordHash& password, std::string* error);
    // E-mail addresses match without regard to ASCII letter case.
    Lookup FindAccountByEmail(const std::string& email, AccountRecord& out);
    Lookup FindAccountByUserName(const std::string& userName, AccountRecord& out);

    // Sessions are kept by the digest of their key (credentials.h). Adding one
    // also drops the sessions that have expired by `now`.
    bool AddSession(const std::string& keyDigest, std::int64_t accountId,
                    const std::string& machineName, std::int64_t now, std::int64_t expiresAt);
    // Found only for a session that has not expired by `now`.
    Lookup FindSession(const std::string& keyDigest, std::int64_t now, AccountRecord& out);

    // Replaces the save data of the account's product and slot.
    bool PutSave(std::int64_t accountId, const SaveRecord& save);
    // The slots of a product in ascending order; body is left empty.
    bool ListSaves(std::int64_t accountId, const std::string& product,
                   std::vector<SaveRecord>& out);
    Lookup LoadSave(std::int64_t accountId, const std::string& product, std::int64_t slot,
                    SaveRecord& out);

    // Replaces the patch that starts from patch.fromMd5.
    bool PutPatch(const PatchRecord& patch);
    Lookup FindPatch(const std::string& fromMd5, PatchRecord& out);
    // Whether a stored patch has this digest and file name (for serving files).
    Lookup FindPatchFile(const std::string& patchMd5, const std::string& fileName);

    // Known game executables: their digest and the version they are.
    bool PutExecutable(const std::string& md5, const std::string& version);
    Lookup FindExecutable(const std::string& md5, std::string& version);

    bool SetNotice(const std::string& html);
    Lookup Notice(std::string& html);

private:
    Lookup FindAccount(const char* sql, const std::string& key, AccountRecord& out);

    std::mutex m_mutex;
    SqliteDb m_db;
};

} // namespace refservice
