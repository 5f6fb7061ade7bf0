/*
 * Feeds timed events to the DeviceQueue and checks what comes out while a manual clock stands in
 * for real time. Scripted and posted events wait in one queue until the main run loop reaches
 * their time; they then go to listeners or the touch handler, or are kept as answers for
 * takeAnswer(). Each test ends by reading the record that the queue writes to files. The queue is
 * a shared service, so a fresh one needs Services::reset(), and the run loop has to be reset
 * between tests too.
 */
#include "platform/services/DeviceQueue.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace platform;

class Platform_DeviceQueue : public ::testing::Test {
protected:
    // The main loop outlives a single test, so it is cleared before as well as after, in case an
    // earlier test left work on it.
    void SetUp() override { RunLoop::main().reset(); }
    void TearDown() override
    {
        // Services go first, so that anything they still put on the loop while going away is
        // cleared by the reset after it.
        Services::reset();
        RunLoop::main().reset();
    }
    // Must be declared before useClock, which refers to it: members are destroyed in reverse
    // order, so the override ends while the clock still exists. Starting at 100 and not 0 shows
    // that event times count from the device's launch.
    ManualClock clock { 100 };
    Clock::ScopedOverride useClock { clock };
};

TEST_F(Platform_DeviceQueue, DeliversScriptAndPostedEventsInTimeOrderOnTheMainLoop)
{
    Ref<DeviceQueue> device = DeviceQueue::shared();
    auto script = RunScript::parse("0.5 background\n1 foreground\n1 down 1 5 6\n1 down 2 7 8\n2 end\n", "s.run");
    ASSERT_TRUE(script);
    device->schedule(*script);
    DeviceEvent posted;
    posted.time = 1;
    posted.kind = DeviceEvent::Kind::Lifecycle;
    posted.verb = "memory-warning";
    // Posted after the script was scheduled, so at the shared time of 1 it has to come behind the
    // script's "foreground".
    device->post(posted);

    std::vector<std::string> seen;
    device->addListener([&](const DeviceEvent& event) { seen.push_back(event.verb); });
    std::vector<size_t> touchBatches;
    device->setTouchHandler([&](std::span<const DeviceEvent> events) { touchBatches.push_back(events.size()); });

    EXPECT_TRUE(seen.empty()) << "nothing is delivered inside the call";
    RunLoop::main().runFor(0.6);
    EXPECT_EQ(seen, std::vector<std::string>({ "background" }));
    // The second argument sets a limit ten seconds ahead, so a lost "end" fails the checks below
    // and does not hang the test.
    RunLoop::main().runUntil([&] { return device->hasEnded(); }, clock.now() + 10);
    EXPECT_EQ(seen, std::vector<std::string>({ "background", "foreground", "memory-warning", "end" }))
        << "equal times keep the order they were given in";
    EXPECT_EQ(touchBatches, std::vector<size_t>({ 2 })) << "the touches of one moment come together";
    EXPECT_DOUBLE_EQ(clock.now(), 102) << "virtual time jumps to each event";

    // Six events were given, five from the script and one posted; without the two touches four
    // remain. Their "t" counts from launch, so the event at clock 100.5 is recorded as 0.5.
    std::vector<Value> record = DeviceQueue::readRecord();
    ASSERT_EQ(record.size(), 4u) << "touches are left out of the record";
    EXPECT_EQ(record[0]["service"].stringValue(), "device");
    EXPECT_EQ(record[0]["call"].stringValue(), "background");
    EXPECT_DOUBLE_EQ(record[0]["t"].doubleValue(), 0.5);
    EXPECT_EQ(record[2]["call"].stringValue(), "memory-warning");
}

TEST_F(Platform_DeviceQueue, KeepsAnswersForTheNextRequestAndCutsSecretsFromTheRecord)
{
    Ref<DeviceQueue> device = DeviceQueue::shared();
    auto script = RunScript::parse(
        "0 purchase gems_1 failed\n0 purchase gems_2 cancelled\n0 location 1 2\n0 location-denied\n", "a.run");
    ASSERT_TRUE(script);
    device->schedule(*script);
    RunLoop::main().runFor(0.1);
    // A purchase answer belongs to its product: gems_3 gets nothing although two answers wait, and
    // gems_2 is found although gems_1 was queued before it.
    EXPECT_FALSE(device->takeAnswer(DeviceEvent::Kind::Purchase, "gems_3"));
    auto answer = device->takeAnswer(DeviceEvent::Kind::Purchase, "gems_2");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->answer, "cancelled");
    EXPECT_FALSE(device->takeAnswer(DeviceEvent::Kind::Purchase, "gems_2")) << "an answer serves once";
    // A request for a location may be answered by a denial, so callers have to look at the kind.
    // The older fix is dropped, not kept behind it, as the second request shows.
    auto location = device->takeAnswer(DeviceEvent::Kind::Location);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->kind, DeviceEvent::Kind::LocationDenied) << "the latest location answer wins";
    EXPECT_FALSE(device->takeAnswer(DeviceEvent::Kind::Location));

    // The signature sits one level down, so the cut has to reach nested dictionaries, while a
    // harmless key such as "product" keeps its value.
    device->record("store", "receipt",
        Value::dictionary({ { "product", "gems_1" }, { "receipt", Value::dictionary({ { "signature", "abc" } }) },
            { "sessionKey", "k" } }));
    std::vector<Value> record = DeviceQueue::readRecord();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.back()["receipt"]["signature"].stringValue(), "<cut>");
    EXPECT_EQ(record.back()["sessionKey"].stringValue(), "<cut>");
    EXPECT_EQ(record.back()["product"].stringValue(), "gems_1");
}

TEST_F(Platform_DeviceQueue, TheDataResetDropsTheQueueAndANewDeviceStartsItsRecordAfresh)
{
    Ref<DeviceQueue> first = DeviceQueue::shared();
    DeviceEvent event;
    event.time = 5;
    event.kind = DeviceEvent::Kind::Lifecycle;
    event.verb = "background";
    first->post(event);
    first->record("test", "one");
    // Our own reference has to go before the reset, or it would keep the old queue and its waiting
    // event alive.
    first = nullptr;
    Services::reset();
    Ref<DeviceQueue> second = DeviceQueue::shared();
    EXPECT_EQ(second->pendingCount(), 0u);
    // Runs past 5, the time of the dropped event, so that it would show up in the record if it
    // were still delivered.
    RunLoop::main().runFor(10);
    second->record("test", "two");
    std::vector<Value> record = DeviceQueue::readRecord();
    ASSERT_EQ(record.size(), 1u) << "the dropped device's event is never delivered";
    EXPECT_EQ(record[0]["call"].stringValue(), "two");
}

TEST_F(Platform_DeviceQueue, ALongRunsRecordIsBoundedToTwoFilesOfItsSize)
{
    Ref<DeviceQueue> device = DeviceQueue::shared();
    const std::string text(64 * 1024, 'x');
    // The text alone adds up to three times the limit of one file, so two files cannot hold it all
    // and the oldest lines must go.
    const size_t lines = 3 * DeviceQueue::kMaxRecordBytes / text.size();
    for (size_t i = 0; i < lines; ++i)
        device->record("test", "line", Value::dictionary({ { "n", int64_t(i) }, { "text", text } }));
    for (const std::string& path : { DeviceQueue::recordPath(), DeviceQueue::previousRecordPath() })
        EXPECT_LE(std::filesystem::file_size(path), DeviceQueue::kMaxRecordBytes) << path;
    std::vector<Value> record = DeviceQueue::readRecord();
    // One file holds at most this many texts, so a larger count proves that the lines of both
    // files are read back.
    ASSERT_GT(record.size(), DeviceQueue::kMaxRecordBytes / text.size());
    EXPECT_EQ(record.back()["n"].intValue(), int(lines - 1)) << "the newest lines are kept";
    for (size_t i = 1; i < record.size(); ++i)
        EXPECT_EQ(record[i]["n"].intValue(), record[i - 1]["n"].intValue() + 1) << "in order, none lost between files";

    // A new device starts afresh: the earlier part of the last record goes too.
    device = nullptr;
    Services::reset();
    DeviceQueue::shared()->record("test", "first");
    EXPECT_FALSE(std::filesystem::exists(DeviceQueue::previousRecordPath()));
    EXPECT_EQ(DeviceQueue::readRecord().size(), 1u);
}

} // namespace
