#pragma once

// Sets environment variables for the length of a scope and puts the old values
// back, last change first. Readers that keep settings hear of every change
// (platform::Settings::environmentChanged()).

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    // One variable for the scope.
    ScopedEnvironment(const std::string& name, const char* value) { set(name, value); }
    ScopedEnvironment(const std::string& name, const std::string& value) { set(name, value); }
    ~ScopedEnvironment() { restore(); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // A null or empty C string removes the variable (the usual "not set" of a table of cases).
    void set(const std::string& name, const char* value);
    // Sets exactly this value, even an empty one.
    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name) { set(name, nullptr); }
    // Puts the old values back now (for a caller that must act after the restore).
    void restore();

private:
    void save(const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// One setting the game's folders are found by (QUILLVALE_HOME, QUILLVALE_SHARED_KEYCHAIN, ...):
// the folders are looked up again after every change and after the restore.
class ScopedPathsSetting {
public:
    // A null value removes the variable; any other is set exactly.
    ScopedPathsSetting(std::string name, const std::string* value);
    ~ScopedPathsSetting();
    ScopedPathsSetting(const ScopedPathsSetting&) = delete;
    ScopedPathsSetting& operator=(const ScopedPathsSetting&) = delete;

    void set(const std::string* value);

private:
    std::string m_name;
    ScopedEnvironment m_environment;
};

// A bundle folder of the test's own: an empty folder of that name in the data root,
// named by QUILLVALE_BUNDLE until restore() or the end of the scope, and removed then.
class ScopedBundle {
public:
    explicit ScopedBundle(const std::string& name);
    ~ScopedBundle() { restore(); }
    ScopedBundle(const ScopedBundle&) = delete;
    ScopedBundle& operator=(const ScopedBundle&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    void restore();

private:
    std::filesystem::path m_path;
    std::string m_pathText;
    std::optional<ScopedPathsSetting> m_setting;
};

} // namespace testsupport
