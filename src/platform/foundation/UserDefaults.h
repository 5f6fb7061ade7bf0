#pragma once

// The user's persistent settings: a dictionary of plain values (numbers, text,
// dates, data, arrays and dictionaries of them) kept in one JSON file under
// <data root>/Library/Preferences, mode 0600. The file is read when the defaults
// are first used; changes stay in memory until synchronize() (or the end of the
// process) writes them, atomically. Number kinds (bool, signed, unsigned, double),
// dates and data survive a save and load. Safe from any thread.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class UserDefaults : public Object {
public:
    // The defaults of the game, loaded on first use from preferencesFilePath().
    static Ref<UserDefaults> standardUserDefaults();
    // Writes pending changes and forgets the standard defaults, so the next call
    // loads them from disk again (under the data root as it is then).
    static void resetStandardUserDefaults();
    static std::string preferencesFilePath();

    // Defaults kept in the given file (loaded now).
    explicit UserDefaults(std::string filePath);
    ~UserDefaults() override;

    // Reading. A missing key reads as null, "", 0, false.
    Value objectForKey(std::string_view key) const;
    // Text as it is; a number as its decimal text; anything else as "".
    std::string stringForKey(std::string_view key) const;
    int64_t integerForKey(std::string_view key) const;
    // Numbers by value; text by its first character (Y, y, T, t or a digit 1-9 is true).
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    float floatForKey(std::string_view key) const;
    Value dictionaryRepresentation() const;

    // Writing. Setting null removes the key. Values must be plain data: an object
    // inside a value is an assertion (it could not be saved).
    void setObject_forKey(Value value, std::string_view key);
    void setInteger_forKey(int64_t value, std::string_view key);
    void setBool_forKey(bool value, std::string_view key);
    void setDouble_forKey(double value, std::string_view key);
    void setFloat_forKey(float value, std::string_view key);
    void removeObjectForKey(std::string_view key);

    // Writes pending changes now; true when everything is on disk (also when nothing
    // was pending). A failed write keeps the changes pending and is logged.
    bool synchronize();
    // The error of the last failed write or load, for callers that show it; success
    // while none has failed.
    Expected<void> lastOutcome() const;

    const std::string& filePath() const { return m_filePath; }

private:
    void load();
    void setAsideDamagedFile(const std::string& reason);
    void keepUnreadFile(const Error& error);
    void change(std::string_view key, Value value);

    std::string m_filePath;
    mutable std::mutex m_mutex; // guards the values and flags below
    std::mutex m_writeMutex; // one write at a time, in order
    Value m_values; // a dictionary
    uint64_t m_generation = 0; // counts changes, so a write knows what it saved
    uint64_t m_savedGeneration = 0;
    Expected<void> m_lastError;
    bool m_fileUnread = false; // the file could not be read (not damaged): never written over
};

} // namespace platform
