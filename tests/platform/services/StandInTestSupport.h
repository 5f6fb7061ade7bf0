#pragma once

// The stand-ins' tests: virtual time on the main loop, an empty Library/Device, and a
// "restart" that drops every service as the data reset does (what they keep on disk stays).

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/StandInFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().reset();
        platform::Services::reset();
        std::error_code ignored;
        std::filesystem::remove_all(platform::standin::deviceFolder(), ignored);
        std::filesystem::remove_all(platform::Paths::join(platform::Paths::dataRoot(), "Cloud"), ignored);
    }
    void TearDown() override
    {
        platform::Services::reset();
        platform::RunLoop::main().reset();
    }
    // A new process on the same data root: every service made afresh, the clock goes on.
    void restart()
    {
        platform::Services::reset();
        platform::RunLoop::main().reset();
    }
    void runFor(double seconds) { platform::RunLoop::main().runFor(seconds); }
    // The record's calls of one service, in order.
    static std::vector<std::string> calls(const std::string& service)
    {
        std::vector<std::string> found;
        for (const platform::Value& line : platform::DeviceQueue::readRecord())
            if (line["service"].stringValue() == service)
                found.push_back(line["call"].stringValue());
        return found;
    }
    static void post(platform::DeviceEvent::Kind kind, const std::string& verb, const std::string& text = {},
        const std::string& answer = {})
    {
        platform::DeviceEvent event;
        event.kind = kind;
        event.verb = verb;
        event.text = text;
        event.answer = answer;
        platform::DeviceQueue::shared()->postNow(event);
    }
    static void writeDeviceFile(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath(name), text));
    }
    static size_t damagedCopies(const std::string& folder, const std::string& name)
    {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind(name + ".damaged-", 0) == 0)
                ++count;
        return count;
    }

    platform::ManualClock clock { 0 };
    platform::Clock::ScopedOverride useClock { clock };
};
