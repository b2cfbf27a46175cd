// A thin owner of one SQLite connection and its prepared statements. Every
// value from outside is bound to a placeholder; no SQL text is ever built
// from input.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace refservice {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // False when the SQL did not compile (a programming error; the message
    // is in the connection's error text).
    bool Ok() const { return m_stmt != nullptr; }

    // Placeholders count from 1. Texts and blobs are copied by SQLite.
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& BindText(int index, const std::string& text);
    SqliteStatement& BindBlob(int index, const std::string& bytes);

    // One step: true with a row ready, false at the end or on an error
    // (Failed() tells which).
    bool Step();
    // Runs the statement to its end; true when it finished without an error.
    bool Run();
    bool Failed() const { return m_failed; }

    std::int64_t Int(int column) const;
    std::string Text(int column) const; // also reads blobs as bytes

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
};

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (creating) the database file with a busy time-out, so that the
    // server and a command run beside it wait for each other.
    bool Open(const std::string& path, std::string* error);
    void Close();

    // Runs fixed SQL text (schema, pragmas, transaction control) only.
    bool Exec(const char* sql);
    std::string ErrorText() const;

    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

} // namespace refservice
