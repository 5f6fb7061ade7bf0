/*
 * Runs several threads through the same three log statements while another thread keeps changing
 * thresholds and reporters. Worker and pass numbers make each line unique, so the captured lines
 * show afterwards whether one was torn, doubled or lost. The lines are examined only after all
 * threads have been joined.
 */
#include "base/core/LLogMacro.h"
#include "base/core/LLogger.h"

#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The pattern that checks the lines accepts only w0 to w7, so a larger number of workers needs a
// wider pattern.
constexpr int Workers = 8;
constexpr int PassesPerWorker = 2000;

// Shared call sites: every worker passes the same three statements.
void logPass(int worker, int pass)
{
    LLOG_ERROR("Audio", "w%d n%d error", worker, pass);
    LLOG_INFO("Load", "w%d n%d info", worker, pass);
    LLOG_DEBUG("Load", "w%d n%d debug", worker, pass);
}

class CountingReporter : public LLogReporter {
public:
    void reportWithGroup_level_location_message(
        std::string_view, LLogLevel, const LLogLocation&, std::string_view) override
    {
        ++count;
    }
    int count = 0; // reporters are called one message at a time
};

TEST(Core_LLoggerThreads, SharedStatementsLoseAndTearNoLinesWhileLevelsChange)
{
    LLogger& logger = LLogger::sharedLogger();
    logger.reset();
    testsupport::TraceCapture capture;
    Ref<CountingReporter> extra = makeRef<CountingReporter>();

    // Counts the workers plus the changer, so that logging and level changes begin together.
    std::latch start(Workers + 1);
    std::atomic<int> running { Workers };
    // The levels flip between values under which Error and Info always log and
    // Debug sometimes does; reporters come and go meanwhile.
    std::thread changer([&] {
        start.arrive_and_wait();
        int round = 0;
        do {
            // Even rounds set "Load" to Debug, which lets its debug lines through; odd rounds set
            // it to Info, which stops them. "Audio" moves between Debug and Error, so its error
            // lines pass in both.
            bool odd = round % 2;
            logger.setDefaultLevel(odd ? LLogLevel::Debug : LLogLevel::Info);
            logger.configureGroup_level("Load", odd ? LLogLevel::Info : LLogLevel::Debug);
            logger.configureGroup_level("Audio", odd ? LLogLevel::Error : LLogLevel::Debug);
            if (odd)
                logger.addReporter_withName(*extra, "Extra");
            else
                logger.removeReporterNamed("Extra");
            // Adding and removing "Extra" must not make the console reporter disappear, even for a
            // moment.
            EXPECT_TRUE(logger.reporterNamed("Console"));
            ++round;
        } while (running.load() > 0);
    });
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w) {
        workers.emplace_back([&, w] {
            start.arrive_and_wait();
            for (int pass = 0; pass < PassesPerWorker; ++pass)
                logPass(w, pass);
            // Comes after the worker's last pass, so the changer keeps going until the last worker
            // has finished logging.
            running.fetch_sub(1);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    changer.join();
    logger.removeReporterNamed("Extra");
    logger.reset();

    const std::regex wellFormed(
        R"(E \[Audio\] w[0-7] n\d+ error|I \[Load\] w[0-7] n\d+ info|D \[Load\] w[0-7] n\d+ debug)");
    std::set<std::string> seen;
    int errors = 0, infos = 0;
    for (const std::string& line : capture.lines()) {
        ASSERT_TRUE(std::regex_match(line, wellFormed)) << "torn line: " << line;
        ASSERT_TRUE(seen.insert(line).second) << "line logged twice: " << line;
        // The comparison adds 1 or 0. Errors and infos must each reach 8 * 2000 = 16000, while the
        // number of debug lines depends on timing and is left unchecked.
        errors += line.front() == 'E';
        infos += line.front() == 'I';
    }
    EXPECT_EQ(errors, Workers * PassesPerWorker);
    EXPECT_EQ(infos, Workers * PassesPerWorker);
}

} // namespace
