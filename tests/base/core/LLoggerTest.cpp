/*
 * Checks how a log statement gets from its call site to the reporters, and when it is stopped. A
 * statement's level is compared with its group's threshold, or with the default level if the group
 * has none, and the decision is kept in a state object until a level really changes. Messages that
 * pass go to the reporters registered by name, whose console output the trace capture collects.
 * The logger is shared by the whole process, so the fixture resets it around each case. The last
 * tests cover the plain trace functions and their default output.
 */
#include "base/core/LLogger.h"
#include "base/core/LLogMacro.h"
#include "base/core/LTrace.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Value.h"

#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every case starts from a fresh logger's rules and reads the console's lines.
class Core_LLogger : public ::testing::Test {
protected:
    void SetUp() override { LLogger::sharedLogger().reset(); }
    // The second reset keeps levels set by the last case from reaching other tests that use the
    // same shared logger.
    void TearDown() override { LLogger::sharedLogger().reset(); }

    LLogger& logger = LLogger::sharedLogger();
    // Built with the fixture and destroyed after TearDown, so it spans the whole test body and
    // both resets.
    testsupport::TraceCapture capture;
};

struct LevelCase {
    const char* name;
    // Held as a plain int so that a row can also carry a number such as -1, which is cast to a
    // level only when the group is configured.
    std::optional<int> groupLevel; // none: the group has no entry
    LLogLevel defaultLevel;
    LLogLevel statement;
    bool logs;
};

TEST_F(Core_LLogger, GroupLevelOrElseDefaultLevelDecides)
{
    // A threshold of None (0) silences the group; otherwise a statement logs when its level is at
    // least the threshold. With the group at 3 (Error), an Info statement stays silent although
    // the default is Debug. A threshold of -1 becomes the largest unsigned value, which not even
    // Error reaches.
    const LevelCase cases[] = {
        { "group at None silences Error", 0, LLogLevel::Debug, LLogLevel::Error, false },
        { "group at None silences Debug", 0, LLogLevel::Debug, LLogLevel::Debug, false },
        { "missing group, default Info, Debug", std::nullopt, LLogLevel::Info, LLogLevel::Debug, false },
        { "missing group, default Info, Info", std::nullopt, LLogLevel::Info, LLogLevel::Info, true },
        { "missing group, default Info, Error", std::nullopt, LLogLevel::Info, LLogLevel::Error, true },
        { "missing group, default None", std::nullopt, LLogLevel::None, LLogLevel::Error, false },
        { "group Debug overrides default Error", 1, LLogLevel::Error, LLogLevel::Debug, true },
        { "group Error overrides default Debug", 3, LLogLevel::Debug, LLogLevel::Info, false },
        { "negative threshold compares unsigned", -1, LLogLevel::Debug, LLogLevel::Error, false },
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the "Audio" threshold of the previous row; the rows without a group level depend
        // on it being absent.
        logger.reset();
        logger.setDefaultLevel(c.defaultLevel);
        if (c.groupLevel)
            logger.configureGroup_level("Audio", static_cast<LLogLevel>(*c.groupLevel));
        EXPECT_EQ(logger.shouldLogWithGroup_level("Audio", c.statement), c.logs);
        // Another group always follows the default level.
        EXPECT_EQ(logger.shouldLogWithGroup_level("Load", LLogLevel::Info),
            c.defaultLevel != LLogLevel::None && c.defaultLevel <= LLogLevel::Info);
    }
}

TEST_F(Core_LLogger, ConfigureGroupsReadsLevelNumbersAndReplacesEarlierOnes)
{
    logger.configureGroup_level("Load", LLogLevel::Debug);
    // "Load" goes from Debug to 0 and so loses even its Error statements. The 3.0 for "Device"
    // shows that a floating-point number is accepted too: it blocks Info and lets Error pass.
    logger.configureGroups(platform::Value::dictionary({ { "Load", 0 }, { "Audio", 1 }, { "Device", 3.0 } }));

    EXPECT_FALSE(logger.shouldLogWithGroup_level("Load", LLogLevel::Error));
    EXPECT_TRUE(logger.shouldLogWithGroup_level("Audio", LLogLevel::Debug));
    EXPECT_FALSE(logger.shouldLogWithGroup_level("Device", LLogLevel::Info));
    EXPECT_TRUE(logger.shouldLogWithGroup_level("Device", LLogLevel::Error));
}

void logAll()
{
    LLOG_INFO("Load", "Loaded %d files", 3);
    LLOG_ERROR("Audio", "cannot open %@", std::string("click.caf"));
    // Stays silent in the tests that call this function, because "Textures" has no threshold of
    // its own and a reset logger's default level is above Debug.
    LLOG_DEBUG("Textures", "evicted %s", "hut.png");
    LLOG("LGameWorld", LLogLevel::Info, "%@", "50%d done"); // a '%' in an argument is text
}

TEST_F(Core_LLogger, StatementsWriteConsoleLines)
{
    logAll();
    EXPECT_EQ(capture.lines(),
        (Lines { "I [Load] Loaded 3 files", "E [Audio] cannot open click.caf", "I [LGameWorld] 50%d done" }));
}

TEST_F(Core_LLogger, GroupAtNoneSilencesItsStatementsOnly)
{
    logger.configureGroup_level("Audio", LLogLevel::None);
    logAll();
    EXPECT_EQ(capture.lines(), (Lines { "I [Load] Loaded 3 files", "I [LGameWorld] 50%d done" }));
}

// The platform layer's lines (a refused setting, a damaged keychain file) reach the same
// reporters with their group and level, and follow the group's threshold.
TEST_F(Core_LLogger, PlatformLinesReachTheReportersWithTheirGroupAndLevel)
{
    // Four lines go in and two come out: the Keychain line is stopped by its group although it is
    // an Error, and the Layer line by the default level.
    logger.configureGroup_level("Keychain", LLogLevel::None);
    platform::log(platform::LogLevel::Error, "Settings", "QV_X refused: not a number; its default is used");
    platform::log(platform::LogLevel::Info, "TextField", "typing past the field's limit refused");
    platform::log(platform::LogLevel::Debug, "Layer", "below the default level");
    platform::log(platform::LogLevel::Error, "Keychain", "silenced group");
    EXPECT_EQ(capture.lines(),
        (Lines { "E [Settings] QV_X refused: not a number; its default is used",
            "I [TextField] typing past the field's limit refused" }));
}

int evaluatedArguments = 0;
// Counts its calls, which reveals whether the macro evaluated its arguments, and returns the pass
// unchanged so that the printed line tells which pass logged.
int countedArgument(int pass)
{
    ++evaluatedArguments;
    return pass;
}

// Keeps the statement in one function so that repeated passes go through the same call site, whose
// remembered decision must follow later level changes.
void debugPass(int pass)
{
    LLOG_DEBUG("Load", "pass %d", countedArgument(pass));
}

TEST_F(Core_LLogger, DebugStatementPrintsFromTheNextPassAfterDefaultBecomesDebug)
{
    evaluatedArguments = 0;
    for (int pass = 0; pass < 3; ++pass)
        debugPass(pass);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(evaluatedArguments, 0) << "a silent statement must not evaluate its arguments";

    logger.setDefaultLevel(LLogLevel::Debug);
    debugPass(3);
    debugPass(4);
    logger.setDefaultLevel(LLogLevel::Info);
    // Back at Info the same call site falls silent again, so pass 5 is missing from the expected
    // lines.
    debugPass(5);
    EXPECT_EQ(capture.lines(), (Lines { "D [Load] pass 3", "D [Load] pass 4" }));
}

TEST_F(Core_LLogger, OnlyARealLevelChangeMakesStatementsEvaluateAgain)
{
    // Must outlive the evaluation: the logger keeps track of evaluated states and clears their
    // bits later, when a level changes. Static storage also starts it zeroed, which means not yet
    // evaluated.
    static LLogMacroState state;
    const uint32_t liveAndEvaluated = LLogMacroState::Evaluated | LLogMacroState::Logs;
    EXPECT_TRUE(LLogMacroEvaluate("Load", LLogLevel::Info, &state));
    EXPECT_EQ(state.bits.load(), liveAndEvaluated);

    logger.setDefaultLevel(LLogLevel::Info); // the level it already has
    EXPECT_EQ(state.bits.load(), liveAndEvaluated);

    // A real change clears both bits, which forces a new decision at the next evaluation.
    logger.setDefaultLevel(LLogLevel::Error);
    EXPECT_EQ(state.bits.load(), 0u);
    EXPECT_FALSE(LLogMacroEvaluate("Load", LLogLevel::Info, &state));
    // Evaluated without Logs is a remembered "no", unlike 0, which means that no decision has been
    // made yet.
    EXPECT_EQ(state.bits.load(), LLogMacroState::Evaluated);

    logger.configureGroup_level("Other", LLogLevel::Debug); // any group's change resets every statement
    EXPECT_EQ(state.bits.load(), 0u);
}

// Keeps what it receives, to show which reporters a message reaches.
class RecordingReporter : public LLogReporter {
public:
    void reportWithGroup_level_location_message(
        std::string_view group, LLogLevel level, const LLogLocation& location, std::string_view message) override
    {
        std::ostringstream line;
        line << group << '/' << LLogLevelName(level) << '/' << location.function << ':' << message;
        received.push_back(line.str());
        // Keeps only the address. The test reads it after the statement has returned, so the
        // location must outlive the call.
        lastLocation = &location;
    }
    Lines received;
    const LLogLocation* lastLocation = nullptr;
};

// A named function of its own, because its name is part of the line that the recording reporter
// builds.
void reportLoaded()
{
    LLOG_INFO("Load", "loaded");
}

TEST_F(Core_LLogger, ReportersAreKeptByNameReplacedAndRemoved)
{
    Ref<RecordingReporter> first = makeRef<RecordingReporter>();
    Ref<RecordingReporter> second = makeRef<RecordingReporter>();
    // Taking over the name "Console" displaces the reporter that wrote the captured lines, so the
    // capture stays empty below.
    logger.addReporter_withName(*first, "Console"); // replaces the console
    logger.addReporter_withName(*second, "Second");
    EXPECT_EQ(logger.reporterNamed("Console"), first);

    reportLoaded();
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(first->received, (Lines { "Load/Info/reportLoaded:loaded" }));
    EXPECT_EQ(second->received, first->received);
    ASSERT_NE(first->lastLocation, nullptr);
    EXPECT_EQ(first->lastLocation, second->lastLocation) << "the location is passed by reference, not copied";
    EXPECT_TRUE(std::string(first->lastLocation->file).ends_with("LLoggerTest.cpp"));
    EXPECT_GT(first->lastLocation->line, 0u);

    logger.removeReporterNamed("Console");
    logger.removeReporterNamed("Missing"); // nothing to remove
    EXPECT_FALSE(logger.reporterNamed("Console"));
    reportLoaded();
    // The removed reporter stays at one message while the remaining one reaches two.
    EXPECT_EQ(first->received.size(), 1u);
    EXPECT_EQ(second->received.size(), 2u);
}

TEST(Core_LLogMacro, EvaluatingABrokenStateIsAnAssertion)
{
    static LLogMacroState other;
    static LLogMacroState linked;
    // Contradictory on purpose: bits of 0 say the state was never evaluated, yet it has a
    // successor in the list. The evaluation must stop with an assertion instead of linking it
    // again.
    linked.next = &other; // still linked although not evaluated
    try {
        LLogMacroEvaluate("Load", LLogLevel::Info, &linked);
        ADD_FAILURE() << "a stale link was accepted";
    } catch (const platform::AssertionFailedException& failure) {
        EXPECT_TRUE(failure.failure().message.starts_with("State 00000000 (0x")) << failure.failure().message;
        EXPECT_TRUE(failure.failure().message.ends_with(") has stale list pointer bits.")) << failure.failure().message;
    }
    linked.next = nullptr;

    // The buffer itself is aligned, so an offset of 2 is certain to break the alignment of a type
    // that holds a pointer. Twice the size leaves room for a whole state after the offset.
    alignas(LLogMacroState) unsigned char storage[2 * sizeof(LLogMacroState)] = {};
    auto* misaligned = reinterpret_cast<LLogMacroState*>(storage + 2);
    try {
        LLogMacroEvaluate("Load", LLogLevel::Info, misaligned);
        ADD_FAILURE() << "a misaligned state was accepted";
    } catch (const platform::AssertionFailedException& failure) {
        EXPECT_TRUE(failure.failure().message.starts_with("State pointer 0x")) << failure.failure().message;
        EXPECT_TRUE(failure.failure().message.ends_with(" has an unsupported alignment.")) << failure.failure().message;
    }
}

TEST(Core_LTrace, LinesNameTheClassAndNeverReformatTheText)
{
    testsupport::TraceCapture capture;
    LTraceClassImpl("LAppLoader", "Encountered error in state: %@", "Login");
    // The class name is copied as text. If it were treated as a format, its %d would ask for an
    // argument that was not passed.
    LTraceClassImpl("L%dLoader", "done");
    LTrace("%d%%", 100);
    LTrace("%@", "100%d");
    EXPECT_EQ(
        capture.lines(), (Lines { "LAppLoader Encountered error in state: Login", "L%dLoader done", "100%", "100%d" }));
}

TEST(Core_LTrace, DefaultSinkWritesEachLineToStandardError)
{
    // A writable array is needed because mkstemp replaces the X characters in place.
    char path[] = "/tmp/qv-trace-XXXXXX";
    int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    // Pushes out pending text before the redirection, so that it cannot end up in the temporary
    // file.
    std::fflush(stderr);
    // The duplicate is the only way back to the real standard error. Until it is restored, failure
    // messages written there would land in the file too, so the checks wait until afterwards.
    int savedError = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    LTrace("first %d", 1);
    LTrace("second");
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    ::close(file);

    std::ifstream written(path);
    // Stream buffer iterators keep whitespace, so the comparison also covers the line break after
    // each trace.
    std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    ::unlink(path);
    EXPECT_EQ(text, "first 1\nsecond\n");
}

} // namespace
