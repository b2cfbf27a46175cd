/*
 * Wraps one SQLite connection (SqliteDb) and the statements prepared on it (SqliteStatement). A
 * statement is built from the connection's handle, gets its placeholders bound, and is then
 * stepped row by row or run to its end. Any failure along the way sets a sticky flag that later
 * steps honour, so a chain of binds followed by Run reports a single result. The connection is
 * opened with a busy time-out and extended result codes, and each class releases its SQLite object
 * in its destructor.
 */
#include "tools/refservice/sqlite_db.h"

#include <sqlite3.h>

namespace refservice {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    // A null connection or SQL that fails to compile leaves the statement unusable: Ok() turns
    // false, and every later Bind, Step or column read does nothing.
    if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        // SQLite treats finalizing a null pointer as a no-op, so this needs no check of what
        // prepare left in m_stmt.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_failed = true;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (m_stmt && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) {
        m_failed = true;
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindText(int index, const std::string& text) {
    if (m_stmt && sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                      SQLITE_UTF8) != SQLITE_OK) {
        m_failed = true;
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const std::string& bytes) {
    if (m_stmt && sqlite3_bind_blob64(m_stmt, index, bytes.data(), bytes.size(),
                                      SQLITE_TRANSIENT) != SQLITE_OK) {
        m_failed = true;
    }
    return *this;
}

bool SqliteStatement::Step() {
    // A failed bind also stops execution here, so a statement with a missing value never runs, and
    // the flag stays set for Failed().
    if (!m_stmt || m_failed) {
        m_failed = true;
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    // SQLITE_DONE is the normal end; any other code, such as a busy time-out or a constraint
    // error, marks the statement failed.
    if (rc != SQLITE_DONE) {
        m_failed = true;
    }
    return false;
}

bool SqliteStatement::Run() {
    // Rows are stepped over and discarded; only the failure flag decides the result.
    while (Step()) {
    }
    return !m_failed;
}

std::int64_t SqliteStatement::Int(int column) const {
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

std::string SqliteStatement::Text(int column) const {
    if (!m_stmt) {
        return std::string();
    }
    // Ask for the bytes first: sqlite3_column_bytes may convert the value.
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    if (data == nullptr || size <= 0) {
        return std::string();
    }
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

SqliteDb::~SqliteDb() {
    Close();
}

bool SqliteDb::Open(const std::string& path, std::string* error) {
    // Closing first lets Open be called again on the same object without leaking the earlier
    // connection.
    Close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        if (error) {
            *error = "cannot open " + path + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        }
        // SQLite can hand back a connection even when opening fails, so it is closed here too.
        Close();
        return false;
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement reports busy.
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
    return true;
}

void SqliteDb::Close() {
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqliteDb::Exec(const char* sql) {
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SqliteDb::ErrorText() const {
    return m_db ? sqlite3_errmsg(m_db) : "database not open";
}

} // namespace refservice
