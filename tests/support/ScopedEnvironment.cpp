/*
 * Changes environment variables through setenv and unsetenv, first appending each old value, or
 * nullopt for an unset variable, to a list that restore() walks backwards. The paths setting adds
 * a folder lookup reset after each change, and the bundle keeps such a setting in an optional so
 * that it can end early.
 */
#include "support/ScopedEnvironment.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

#include <cstdlib>
#include <system_error>

namespace testsupport {

void ScopedEnvironment::set(const std::string& name, const char* value)
{
    if (!value || !*value) {
        save(name);
        ::unsetenv(name.c_str());
        platform::Settings::environmentChanged();
        return;
    }
    set(name, std::string(value));
}

void ScopedEnvironment::set(const std::string& name, const std::string& value)
{
    save(name);
    ::setenv(name.c_str(), value.c_str(), 1);
    platform::Settings::environmentChanged();
}

void ScopedEnvironment::save(const std::string& name)
{
    const char* old = std::getenv(name.c_str());
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnvironment::restore()
{
    // A variable set twice is saved twice: going from 1 to 2 to 3 saves 1 and 2, and the backward
    // walk ends on 1.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
    if (!m_saved.empty())
        platform::Settings::environmentChanged();
    m_saved.clear();
}

ScopedPathsSetting::ScopedPathsSetting(std::string name, const std::string* value)
    : m_name(std::move(name))
{
    set(value);
}

ScopedPathsSetting::~ScopedPathsSetting()
{
    // Left to the member's destructor, the restore would come after the reset below.
    m_environment.restore();
    platform::Paths::reset();
}

void ScopedPathsSetting::set(const std::string* value)
{
    if (value)
        m_environment.set(m_name, *value);
    else
        m_environment.unset(m_name);
    platform::Paths::reset();
}

ScopedBundle::ScopedBundle(const std::string& name)
    : m_path(std::filesystem::path(platform::Paths::dataRoot()) / name)
    , m_pathText(m_path.string())
{
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
    m_setting.emplace("QUILLVALE_BUNDLE", &m_pathText);
}

void ScopedBundle::restore()
{
    if (!m_setting)
        return;
    // Leaves the optional empty, so the destructor's later call returns at once.
    m_setting.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace testsupport
