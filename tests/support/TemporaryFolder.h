#pragma once

// A fresh, empty folder for a test, removed with everything in it at the end of
// the scope. It lies below the system's temporary folder, outside the process's
// private data root, so a test may point the data root into it.

#include <filesystem>
#include <string>

namespace testsupport {

class TemporaryFolder {
public:
    // Named after `stem`, the process, the running test and a counter, so that
    // parallel processes and several folders of one test never meet.
    explicit TemporaryFolder(const std::string& stem);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string string() const { return m_path.string(); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
