/*
 * Ties one prepared statement and one write transaction to a scope, so leaving it cleans them up.
 * A caller prepares, tests the object as a bool and binds values, then loops on step() to read
 * columns or calls run() for a statement without rows. Preparing, stepping, beginning and
 * committing report failure as false. Both classes borrow the connection, which has to stay open
 * until they are gone.
 */
#pragma once

// Small owners of SQLite handles for the server's stores.

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace gameserver {

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* database, const char* sql)
    {
        if (sqlite3_prepare_v2(database, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }

    void bind(int index, int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
    void bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary string may be passed.
        // Parameter indexes start at 1, column indexes at 0.
        sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bindBlob(int index, const std::string& bytes)
    {
        sqlite3_bind_blob(m_statement, index, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    // Ready to run again with new values.
    void reset() { sqlite3_reset(m_statement); }
    // False means the rows have ended or the step failed; the two are not told apart.
    bool step() { return sqlite3_step(m_statement) == SQLITE_ROW; }
    bool run() { return sqlite3_step(m_statement) == SQLITE_DONE; }
    int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::string text(int column) const
    {
        // Fetch the pointer before the size, as SQLite advises. The explicit size keeps embedded
        // zero bytes, and NULL becomes an empty string.
        const void* bytes = sqlite3_column_blob(m_statement, column);
        int size = sqlite3_column_bytes(m_statement, column);
        return bytes ? std::string(static_cast<const char*>(bytes), size_t(size)) : std::string();
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// BEGIN IMMEDIATE up to commit(); rolled back when left without one.
class Transaction {
public:
    explicit Transaction(sqlite3* database)
        : m_database(database)
        , m_open(sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
    {
    }
    ~Transaction()
    {
        if (m_open)
            sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    explicit operator bool() const { return m_open; }
    bool commit()
    {
        // A failed COMMIT leaves m_open set, so the destructor still sends ROLLBACK.
        if (!m_open || sqlite3_exec(m_database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        m_open = false;
        return true;
    }

private:
    sqlite3* m_database;
    bool m_open;
};

} // namespace gameserver
