// The store's linked logins: external logins joined to accounts, looked up by friends.

#include "gameserver/ServerStore.h"

#include "gameserver/SqliteStatement.h"

namespace gameserver {

// One query covers both places a login can live: the account's own registration and the linked
// logins. The app plays no part in the match, and a query that cannot be prepared answers false,
// like a login the user does not hold.
bool ServerStore::userHasLogin(int64_t userId, const std::string& loginType, const std::string& loginId)
{
    std::lock_guard lock(m_lock);
    Statement select(m_database,
        "SELECT 1 FROM users WHERE user_id = ? AND login_type = ? AND login_id = ?"
        " UNION ALL SELECT 1 FROM linked_logins WHERE user_id = ? AND login_type = ? AND login_id = ?");
    if (!select)
        return false;
    // Both halves of the union take the same three values: offset 0 fills parameters 1 to 3,
    // offset 3 fills 4 to 6.
    for (int offset : { 0, 3 }) {
        select.bind(offset + 1, userId);
        select.bind(offset + 2, loginType);
        select.bind(offset + 3, loginId);
    }
    return select.step();
}

platform::Expected<bool> ServerStore::linkLogin(
    int64_t userId, const std::string& loginType, const std::string& loginId)
{
    std::lock_guard lock(m_lock);
    // A login another account registered with, or linked first, stays theirs.
    Statement owner(m_database,
        "SELECT user_id FROM linked_logins WHERE login_type = ? AND login_id = ?"
        " UNION ALL SELECT user_id FROM users WHERE login_type = ? AND login_id = ?");
    if (!owner)
        return lastError("linking a login");
    owner.bind(1, loginType);
    owner.bind(2, loginId);
    owner.bind(3, loginType);
    owner.bind(4, loginId);
    // Every holder is checked, since the login may appear in both tables. Rows of the same user
    // pass, so linking again gets through to the insert.
    while (owner.step()) {
        if (owner.integer(0) != userId)
            return false;
    }
    // OR IGNORE lets a repeated link run without an error where the row would break a uniqueness
    // rule. The lock taken above still holds, so no other call on this store can claim the login
    // between the check and this insert.
    Statement insert(
        m_database, "INSERT OR IGNORE INTO linked_logins (login_type, login_id, user_id) VALUES (?, ?, ?)");
    if (!insert)
        return lastError("linking a login");
    insert.bind(1, loginType);
    insert.bind(2, loginId);
    insert.bind(3, userId);
    if (!insert.run())
        return lastError("linking a login");
    return true;
}

std::vector<std::pair<std::string, int64_t>> ServerStore::usersForLogins(
    const std::string& loginType, const std::vector<std::string>& loginIds)
{
    std::lock_guard lock(m_lock);
    std::vector<std::pair<std::string, int64_t>> found;
    Statement select(m_database,
        "SELECT user_id FROM linked_logins WHERE login_type = ? AND login_id = ?"
        " UNION ALL SELECT user_id FROM users WHERE login_type = ? AND login_id = ? LIMIT 1");
    if (!select)
        return found;
    for (const std::string& id : loginIds) {
        // The one prepared statement serves every id, and SQLite takes new bindings only after a
        // reset.
        sqlite3_reset(select.get());
        select.bind(1, loginType);
        select.bind(2, id);
        select.bind(3, loginType);
        select.bind(4, id);
        // LIMIT 1 applies to the whole union, so an id adds at most one pair; an id asked twice is
        // answered twice.
        if (select.step())
            found.emplace_back(id, select.integer(0));
    }
    return found;
}

platform::Value ServerStore::linkedLogins()
{
    std::lock_guard lock(m_lock);
    platform::Value logins = platform::Value::array();
    Statement select(
        m_database, "SELECT login_type, login_id, user_id FROM linked_logins ORDER BY login_type, login_id");
    if (!select)
        return logins;
    while (select.step())
        logins.append(platform::Value::dictionary(
            { { "type", select.text(0) }, { "id", select.text(1) }, { "userId", select.integer(2) } }));
    return logins;
}

} // namespace gameserver
