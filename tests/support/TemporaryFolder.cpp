/*
 * Names a folder, empties and creates it, and removes it on destruction.
 */
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>

namespace testsupport {

namespace {

std::atomic<unsigned> s_nextTemporaryFolder { 0 };

std::string runningTestName()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // No test is current outside a test body and its fixture, as in SetUpTestSuite.
    if (!test)
        return "suite";
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised names carry '/'.
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return name;
}

} // namespace

TemporaryFolder::TemporaryFolder(const std::string& stem)
    : m_path(std::filesystem::temp_directory_path()
        / (stem + "-" + std::to_string(::getpid()) + "-" + runningTestName() + "-"
            + std::to_string(s_nextTemporaryFolder++)))
{
    // An earlier process with the same id may have left this folder behind.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace testsupport
