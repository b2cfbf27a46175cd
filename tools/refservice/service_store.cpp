#include "tools/refservice/service_store.h"

namespace refservice {
namespace {

// Version 1 of the layout. Texts are UTF-8; bodies, salts and digests blobs.
const char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    user_name TEXT NOT NULL UNIQUE,
    password_salt BLOB NOT NULL,
    password_digest BLOB NOT NULL,
    password_iterations INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
    key_digest TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    machine_name TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS save_data(
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    product TEXT NOT NULL,
    slot INTEGER NOT NULL,
    body BLOB NOT NULL,
    md5 TEXT NOT NULL,
    reg_key TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY(account_id, product, slot));
CREATE TABLE IF NOT EXISTS patches(
    from_md5 TEXT PRIMARY KEY,
    patch_md5 TEXT NOT NULL,
    version TEXT NOT NULL,
    file_name TEXT NOT NULL,
    extra_urls TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS executables(
    md5 TEXT PRIMARY KEY,
    version TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS notice(
    id INTEGER PRIMARY KEY CHECK(id = 1),
    html BLOB NOT NULL);
PRAGMA user_version = 1;
)sql";

// Shared select list whose column order ReadAccount's indices follow; accounts.id is qualified so
// the same prefix also fits FindSession's join with sessions.
const char kAccountColumns[] =
    "SELECT accounts.id, email, user_name, password_salt, password_digest, password_iterations ";

// Expects the row laid out as kAccountColumns; salt and digest are blobs but come back as byte
// strings.
void ReadAccount(const SqliteStatement& st, AccountRecord& out) {
    out.id = st.Int(0);
    out.email = st.Text(1);
    out.userName = st.Text(2);
    out.password.salt = st.Text(3);
    out.password.digest = st.Text(4);
    out.password.iterations = static_cast<int>(st.Int(5));
}

// The three outcomes of a statement that yields at most one row.
Lookup StepOne(SqliteStatement& st) {
    // Step returns false both at the end of the rows and on error, so Failed tells the two apart.
    if (st.Step()) {
        return Lookup::kFound;
    }
    return st.Failed() ? Lookup::kFailed : Lookup::kMissing;
}

} // namespace

// On any failure the database is closed again, so a failed Open leaves no handle behind.
bool ServiceStore::Open(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db.Open(path, error)) {
        return false;
    }
    // WAL keeps readers going while a writer commits; synchronous=FULL makes
    // each commit durable before the call returns.
    if (!m_db.Exec("PRAGMA journal_mode=WAL") || !m_db.Exec("PRAGMA synchronous=FULL") ||
        !m_db.Exec("PRAGMA foreign_keys=ON") || !m_db.Exec("BEGIN IMMEDIATE")) {
        if (error) {
            *error = "cannot prepare " + path + ": " + m_db.ErrorText();
        }
        m_db.Close();
        return false;
    }
    // The tables and user_version are committed together, so a failure leaves none of them half
    // made.
    if (!m_db.Exec(kSchema) || !m_db.Exec("COMMIT")) {
        if (error) {
            *error = "cannot create the tables in " + path + ": " + m_db.ErrorText();
        }
        m_db.Exec("ROLLBACK");
        m_db.Close();
        return false;
    }
    return true;
}

void ServiceStore::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_db.Close();
}

// Both checks and the insert run under one lock, so no other call on this store comes between
// them; a UNIQUE clash at insert time still surfaces as a store failure.
bool ServiceStore::AddAccount(const std::string& email, const std::string& userName,
                              const PasswordHash& password, std::string* error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The e-mail count follows the column's NOCASE collation, so "A@x" counts against a stored
    // "a@x".
    SqliteStatement taken(m_db.Handle(), "SELECT (SELECT COUNT(*) FROM accounts WHERE email = ?1), "
                                         "(SELECT COUNT(*) FROM accounts WHERE user_name = ?2)");
    taken.BindText(1, email).BindText(2, userName);
    if (!taken.Step()) {
        if (error) {
            *error = "store failure: " + m_db.ErrorText();
        }
        return false;
    }
    // When both are taken, for example counts 1 and 1, the e-mail message is the one reported.
    if (taken.Int(0) > 0 || taken.Int(1) > 0) {
        if (error) {
            *error = taken.Int(0) > 0 ? "an account with this e-mail address already exists"
                                      : "this user name is already taken";
        }
        return false;
    }
    SqliteStatement insert(m_db.Handle(),
                           "INSERT INTO accounts(email, user_name, password_salt, "
                           "password_digest, password_iterations) VALUES(?1, ?2, ?3, ?4, ?5)");
    insert.BindText(1, email)
        .BindText(2, userName)
        .BindBlob(3, password.salt)
        .BindBlob(4, password.digest)
        .Bind(5, password.iterations);
    if (!insert.Run()) {
        if (error) {
            *error = "store failure: " + m_db.ErrorText();
        }
        return false;
    }
    return true;
}

// `sql` must select the kAccountColumns columns and bind the key as ?1.
Lookup ServiceStore::FindAccount(const char* sql, const std::string& key, AccountRecord& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(), sql);
    st.BindText(1, key);
    const Lookup result = StepOne(st);
    if (result == Lookup::kFound) {
        ReadAccount(st, out);
    }
    return result;
}

Lookup ServiceStore::FindAccountByEmail(const std::string& email, AccountRecord& out) {
    // Built once, on the first call, and reused afterwards.
    static const std::string sql = std::string(kAccountColumns) + "FROM accounts WHERE email = ?1";
    return FindAccount(sql.c_str(), email, out);
}

Lookup ServiceStore::FindAccountByUserName(const std::string& userName, AccountRecord& out) {
    static const std::string sql =
        std::string(kAccountColumns) + "FROM accounts WHERE user_name = ?1";
    return FindAccount(sql.c_str(), userName, out);
}

// Expired means expires_at <= now, the exact complement of FindSession's test. For example, a
// session with expiresAt 100 is purged and no longer found at now = 100.
bool ServiceStore::AddSession(const std::string& keyDigest, std::int64_t accountId,
                              const std::string& machineName, std::int64_t now,
                              std::int64_t expiresAt) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement purge(m_db.Handle(), "DELETE FROM sessions WHERE expires_at <= ?1");
    purge.Bind(1, now);
    SqliteStatement insert(m_db.Handle(),
                           "INSERT INTO sessions(key_digest, account_id, machine_name, "
                           "created_at, expires_at) VALUES(?1, ?2, ?3, ?4, ?5)");
    insert.BindText(1, keyDigest)
        .Bind(2, accountId)
        .BindText(3, machineName)
        .Bind(4, now)
        .Bind(5, expiresAt);
    // With an empty digest, neither statement runs. The purge and the insert are separate commits,
    // so a failed insert still leaves the expired sessions deleted.
    return !keyDigest.empty() && purge.Run() && insert.Run();
}

// The join returns the account that owns a live session. A session whose account was deleted is
// gone by cascade.
Lookup ServiceStore::FindSession(const std::string& keyDigest, std::int64_t now,
                                 AccountRecord& out) {
    static const std::string sql =
        std::string(kAccountColumns) +
        "FROM sessions JOIN accounts ON accounts.id = sessions.account_id "
        "WHERE key_digest = ?1 AND expires_at > ?2";
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(), sql.c_str());
    st.BindText(1, keyDigest).Bind(2, now);
    const Lookup result = StepOne(st);
    if (result == Lookup::kFound) {
        ReadAccount(st, out);
    }
    return result;
}

// Replaces the whole row keyed by account, product and slot. md5 and updatedAt are stored as
// given, not computed here.
bool ServiceStore::PutSave(std::int64_t accountId, const SaveRecord& save) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(),
                       "INSERT OR REPLACE INTO save_data(account_id, product, slot, body, md5, "
                       "reg_key, updated_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    st.Bind(1, accountId)
        .BindText(2, save.product)
        .Bind(3, save.slot)
        .BindBlob(4, save.body)
        .BindText(5, save.md5)
        .BindText(6, save.regKey)
        .Bind(7, save.updatedAt);
    return st.Run();
}

// Rows are gathered into a local vector, so `out` keeps its old contents when the read fails
// partway.
bool ServiceStore::ListSaves(std::int64_t accountId, const std::string& product,
                             std::vector<SaveRecord>& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(), "SELECT slot, md5, reg_key, updated_at FROM save_data "
                                      "WHERE account_id = ?1 AND product = ?2 ORDER BY slot");
    st.Bind(1, accountId).BindText(2, product);
    std::vector<SaveRecord> saves;
    // body is not selected, so every listed record leaves it empty.
    while (st.Step()) {
        SaveRecord save;
        save.product = product;
        save.slot = st.Int(0);
        save.md5 = st.Text(1);
        save.regKey = st.Text(2);
        save.updatedAt = st.Int(3);
        saves.push_back(std::move(save));
    }
    if (st.Failed()) {
        return false;
    }
    out = std::move(saves);
    return true;
}

// `out` is written only when the row is found; product and slot are copied from the arguments.
Lookup ServiceStore::LoadSave(std::int64_t accountId, const std::string& product, std::int64_t slot,
                              SaveRecord& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(), "SELECT body, md5, reg_key, updated_at FROM save_data "
                                      "WHERE account_id = ?1 AND product = ?2 AND slot = ?3");
    st.Bind(1, accountId).BindText(2, product).Bind(3, slot);
    const Lookup result = StepOne(st);
    if (result == Lookup::kFound) {
        out.product = product;
        out.slot = slot;
        out.body = st.Text(0);
        out.md5 = st.Text(1);
        out.regKey = st.Text(2);
        out.updatedAt = st.Int(3);
    }
    return result;
}

// from_md5 is the key, so each starting executable has at most one patch; storing another replaces
// it.
bool ServiceStore::PutPatch(const PatchRecord& patch) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(),
                       "INSERT OR REPLACE INTO patches(from_md5, patch_md5, version, file_name, "
                       "extra_urls) VALUES(?1, ?2, ?3, ?4, ?5)");
    st.BindText(1, patch.fromMd5)
        .BindText(2, patch.patchMd5)
        .BindText(3, patch.version)
        .BindText(4, patch.fileName)
        .BindText(5, patch.extraUrls);
    return st.Run();
}

Lookup ServiceStore::FindPatch(const std::string& fromMd5, PatchRecord& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(),
                       "SELECT patch_md5, version, file_name, extra_urls FROM patches "
                       "WHERE from_md5 = ?1");
    st.BindText(1, fromMd5);
    const Lookup result = StepOne(st);
    if (result == Lookup::kFound) {
        out.fromMd5 = fromMd5;
        out.patchMd5 = st.Text(0);
        out.version = st.Text(1);
        out.fileName = st.Text(2);
        out.extraUrls = st.Text(3);
    }
    return result;
}

// patch_md5 is not unique across rows, because several starting digests may share one patch file.
// LIMIT 1 keeps this a plain existence test.
Lookup ServiceStore::FindPatchFile(const std::string& patchMd5, const std::string& fileName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(),
                       "SELECT 1 FROM patches WHERE patch_md5 = ?1 AND file_name = ?2 LIMIT 1");
    st.BindText(1, patchMd5).BindText(2, fileName);
    return StepOne(st);
}

// A digest already known has its version overwritten.
bool ServiceStore::PutExecutable(const std::string& md5, const std::string& version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(),
                       "INSERT OR REPLACE INTO executables(md5, version) VALUES(?1, ?2)");
    st.BindText(1, md5).BindText(2, version);
    return st.Run();
}

Lookup ServiceStore::FindExecutable(const std::string& md5, std::string& version) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(), "SELECT version FROM executables WHERE md5 = ?1");
    st.BindText(1, md5);
    const Lookup result = StepOne(st);
    if (result == Lookup::kFound) {
        version = st.Text(0);
    }
    return result;
}

// The CHECK(id = 1) clause allows a single row, and each call replaces it.
bool ServiceStore::SetNotice(const std::string& html) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(), "INSERT OR REPLACE INTO notice(id, html) VALUES(1, ?1)");
    st.BindBlob(1, html);
    return st.Run();
}

// kMissing until SetNotice has stored a page.
Lookup ServiceStore::Notice(std::string& html) {
    std::lock_guard<std::mutex> lock(m_mutex);
    SqliteStatement st(m_db.Handle(), "SELECT html FROM notice WHERE id = 1");
    const Lookup result = StepOne(st);
    if (result == Lookup::kFound) {
        html = st.Text(0);
    }
    return result;
}

} // namespace refservice
