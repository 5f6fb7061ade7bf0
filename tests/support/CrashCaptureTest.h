#pragma once

// For tests that crash a child process on purpose: death tests fork without
// re-running the test binary, and every case starts and ends with crash capture
// off and no report pending.

#include "platform/foundation/CrashCapture.h"

#include <gtest/gtest.h>

namespace testsupport {

class CrashCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "fast");
        ASSERT_TRUE(platform::CrashCapture::purgePendingReport());
    }
    void TearDown() override
    {
        platform::CrashCapture::disable();
        platform::CrashCapture::purgePendingReport();
    }
};

} // namespace testsupport
