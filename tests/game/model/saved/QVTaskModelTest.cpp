/*
 * Takes task models through modifier arithmetic, a run on the game timer, loading from a persisted
 * record, and records whose definition can't be found. The tests share a fixture that registers a
 * test modifier class, loads the standard definitions and counts "qv_task_timer_expired"
 * notifications. Time moves in two ways: runFor lets a started timer tick, while advancing m_clock
 * only changes the time, which separates what a tick causes from what elapsed time alone causes. A
 * test owner acts as the task's delegate and counts how often it hears that the task is ready.
 */
#include "ModelTestFixture.h"

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/saved/QVTaskModel.h"

#include "platform/foundation/Notification.h"

#include <vector>

namespace {

// A persisted modifier with fixed percentages.
class FixedModifier : public QVPersistableGameModel, public QVTaskModifierDelegate {
    QV_PERSISTABLE_CLASS(FixedModifier)
public:
    static std::string classNameToPersist() { return "TestFixedModifier"; }
    // Returns the base type so that the result fits straight into the modifier lists a task takes.
    // The time is a percentage of the build time, so 50 halves it; the reward is a number of
    // points added to 100.
    static Ref<QVPersistableGameModel> make(int32_t time, int32_t reward = 0)
    {
        auto modifier = makeRef<FixedModifier>();
        modifier->time = time;
        modifier->reward = reward;
        return modifier;
    }
    int32_t rewardPercentageModifier() const override { return reward; }
    int32_t completionTimePercentageModifier() const override { return time; }
    // Reads back the same two keys that persist writes. The tests rely on modifiers surviving the
    // round trip: without "t", the reloaded task_100 with a 50 modifier would not come out at 50
    // seconds.
    void initUsingLoader(LPersistableObjectLoader& loader) override
    {
        time = loader.numberForKey("t").intValue();
        reward = loader.numberForKey("r").intValue();
    }
    void persist(LPersistableObjectArchiver& archiver) override
    {
        archiver.setNumber_forKey(time, "t");
        archiver.setNumber_forKey(reward, "r");
    }
    // The defaults are neutral: 100 percent leaves the time as it is and 0 adds nothing to the
    // reward.
    int32_t time = 100;
    int32_t reward = 0;
};

// A courier-style task with a minimum time.
class MinimumTask : public QVTaskModel {
public:
    int32_t minimumAllowableTaskTime() const override { return minimum; }
    // With -1 there is no lower bound: the same two modifiers give 25 with -1 and 30 with a
    // minimum of 30.
    int32_t minimum = -1;
};

// An owner that counts how often it was told, and may drop the task while told.
class Owner : public platform::Object, public QVTaskDelegate {
public:
    // The order matters: the owner counts the call, lets go of its reference, and only then asks
    // the task something. That last question is valid only if the caller holds the task for the
    // length of the call.
    void taskReadyForCompletion(QVTaskModel& task) override
    {
        ++told;
        if (dropTaskWhenTold)
            held = nullptr;
        stillAlive = task.readyForCompletion();
    }
    int told = 0;
    bool dropTaskWhenTold = false;
    bool stillAlive = false;
    // A strong reference, set only by the test in which the owner drops the task; elsewhere the
    // test body holds the task itself.
    Ref<QVTaskModel> held;
};

class Model_TaskModel : public ModelTestFixture {
protected:
    Model_TaskModel()
    {
        // Must come before a record holding a FixedModifier is loaded, since the loader has to
        // turn the persisted name back into this class.
        QVPersistableGameModel::registerClasses<FixedModifier>();
        loadStandardDefinitions();
        // The observer names no sender, so an expiry is counted whichever task caused it. Tests
        // that count events therefore run a single task.
        m_expired = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
            "qv_task_timer_expired", nullptr, [this](platform::Notification&) { ++expiredEvents; });
    }
    static Ref<QVTaskDef> def(const char* identifier) { return QVTaskDef::definition(identifier); }

    int expiredEvents = 0;
    Ref<platform::Object> m_expired;
};

} // namespace

TEST_F(Model_TaskModel, ModifiersScaleTheBuildTimeStepByStepAndTheMinimumHoldsIt)
{
    struct Case {
        const char* def;
        std::vector<int32_t> modifiers;
        int32_t minimum;
        int32_t buildTime;
    };
    // Each modifier works on the result of the one before: 100 becomes 50, then 25. In the third
    // row the last step is 81 * 90 / 100 = 72.9, which rounding would turn into 73. A modifier
    // above 100 lengthens the task, as 150 does from 10 to 15.
    const Case cases[] = {
        { "task_100", { 50, 50 }, -1, 25 },
        { "task_100", { 50, 50 }, 30, 30 },
        { "task_100", { 90, 90, 90 }, -1, 72 }, // truncated after each modifier: 90, 81, 72
        { "task_10", { 150 }, -1, 15 },
        { "task_10", {}, -1, 10 },
    };
    for (const Case& c : cases) {
        auto task = makeRef<MinimumTask>();
        task->minimum = c.minimum;
        Ref<QVTaskModel> model = QVTaskModel::initForTaskDef(def(c.def));
        std::vector<Ref<QVPersistableGameModel>> modifiers;
        for (int32_t m : c.modifiers)
            modifiers.push_back(FixedModifier::make(m, 5));
        model->addTaskModifiers(modifiers);
        // Rewards add up where times multiply: each modifier brings 5 points, so two give 110,
        // three give 115 and none leaves 100.
        EXPECT_EQ(model->rewardPercentageModifier(), 100 + 5 * int(c.modifiers.size()));
        // The minimum belongs to the subclass; check it through a loaded copy of the record.
        platform::Value record = LPersistableObjectArchiver::persist(platform::Value(model));
        LPersistableObjectLoader loader(record);
        // Loading fills an object that already exists, so the minimum set on it above stays in
        // force while the definition and modifiers come from the record.
        task->initUsingLoader(loader);
        EXPECT_EQ(task->taskBuildTime(), c.buildTime) << c.def << " minimum " << c.minimum;
    }
}

TEST_F(Model_TaskModel, ARunningTaskBecomesReadyOnATickTellsItsOwnerOnceAndPinsItsTime)
{
    auto owner = makeRef<Owner>();
    Ref<QVTaskModel> task = QVTaskModel::initForTaskDef(def("task_10"));
    // Attached before the timer starts, so that no tick can find the task ready with nobody to
    // tell.
    task->setTaskDelegate(owner.get());
    LGameTimer::sharedTimer()->startTimer();

    runFor(5);
    EXPECT_FALSE(task->readyForCompletion());
    // Half of the 10 seconds have passed. The tolerance leaves room for the tick spacing: 0.03 of
    // 10 seconds is the same 0.3 seconds allowed for the remaining time.
    EXPECT_NEAR(task->completionPercentage(), 0.5f, 0.03f);
    EXPECT_NEAR(task->remainingTime(), 5.0, 0.3);
    EXPECT_TRUE(task->remainingTimeCountdownString().has_value());

    // Makes 11 seconds in all, one more than the build time, so that a tick is sure to fall after
    // the task is due.
    runFor(6);
    EXPECT_TRUE(task->readyForCompletion());
    EXPECT_EQ(owner->told, 1);
    EXPECT_EQ(expiredEvents, 1);
    EXPECT_FALSE(task->prepForCompletion()) << "a ready task is never prepared twice";
    EXPECT_EQ(owner->told, 1);

    runFor(100);
    EXPECT_EQ(expiredEvents, 1) << "a ready task stops listening";
    // Compared exactly, although 111 seconds have gone by: once ready, the task no longer works
    // its elapsed time out from the clock.
    EXPECT_EQ(task->elapsedTime(), 10.0) << "a ready task's elapsed time is its build time, however late";
    EXPECT_EQ(task->completionPercentage(), 1.0f);
    EXPECT_FALSE(task->remainingTimeCountdownString().has_value());
}

TEST_F(Model_TaskModel, TheOwnerMayDropTheTaskWhileItIsTold)
{
    auto owner = makeRef<Owner>();
    Weak<QVTaskModel> weak;
    {
        Ref<QVTaskModel> task = QVTaskModel::initForTaskDef(def("task_10"));
        task->setTaskDelegate(owner.get());
        // When this block ends, the owner's reference is the only one the test still has, so
        // dropping it in the callback would destroy the task unless the tick holds it too.
        owner->held = task;
        owner->dropTaskWhenTold = true;
        weak = task;
    }
    LGameTimer::sharedTimer()->startTimer();
    runFor(12);
    EXPECT_EQ(owner->told, 1);
    EXPECT_TRUE(owner->stillAlive);
    EXPECT_EQ(expiredEvents, 1) << "the tick finishes after the owner let go";
    // The weak reference is checked only after one more second, so the task need not be gone the
    // moment the tick ends, but it must not be kept for good.
    runFor(1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(Model_TaskModel, ALoadedTaskThatFellDueWhileClosedIsReadyOneTurnAfterPassOneWithoutAnEvent)
{
    auto owner = makeRef<Owner>();
    Ref<QVTaskModel> task = QVTaskModel::initForTaskDef_initialModifiers(def("task_100"), { FixedModifier::make(50) });
    platform::Value record = LPersistableObjectArchiver::persist(platform::Value(task));
    EXPECT_EQ(record.get("task_def_type").stringValue(), "TaskDef");
    EXPECT_EQ(record.get("task_def_id").stringValue(), "task_100");
    EXPECT_EQ(record.get("flags").get("__class__").stringValue(), "QVFlags");
    EXPECT_EQ(record.get("tskmds").size(), 1u);

    // Only the clock moves, with no timer started. An hour is far beyond the 50 seconds that the
    // halved build time comes to.
    m_clock.advance(3600); // the game was closed for an hour
    Ref<QVTaskModel> loaded = LPersistableObjectLoader::load(record).value().objectAs<QVTaskModel>();
    ASSERT_TRUE(loaded);
    // The loaded task is a new object and needs its owner before pass one, which is what leads to
    // the call on the next turn.
    loaded->setTaskDelegate(owner.get());
    EXPECT_TRUE(dynamicRefCast<LGameDefinitionProxy>(loaded->taskDefReference())) << "a lazy reference after loading";
    EXPECT_EQ(loaded->taskBuildTime(), 50);
    loaded->didDeserialize(0);
    EXPECT_EQ(owner->told, 0);
    loaded->didDeserialize(1);
    EXPECT_EQ(owner->told, 0) << "not before the next run-loop turn";
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(owner->told, 1);
    EXPECT_EQ(expiredEvents, 0) << "only a timer tick posts the event";
}

TEST_F(Model_TaskModel, CompletionPercentageEdges)
{
    Ref<QVTaskModel> instant = QVTaskModel::initForTaskDef(def("task_0"));
    EXPECT_EQ(instant->completionPercentage(), 0.0f) << "a build time below one second shows 0";
    Ref<QVTaskModel> task = QVTaskModel::initForTaskDef(def("task_10"));
    // 15 of 10 seconds would be 1.5, which is capped at 1. The task also answers that it is ready
    // from the clock alone, without a tick.
    m_clock.advance(15); // 150 % of its time, timer not running
    EXPECT_EQ(task->completionPercentage(), 1.0f);
    EXPECT_TRUE(task->readyForCompletion());
}

TEST_F(Model_TaskModel, ARecordWithoutFlagsLoadsWithNoneSetAndSavesThem)
{
    // The record has no "flags" key. Its start time is the present, so none of the 10 seconds have
    // passed and the task can't be ready for that reason.
    platform::Value record = platform::Value::dictionary({ { "__class__", "QVTaskModel" },
        { "task_def_type", "TaskDef" }, { "task_def_id", "task_10" }, { "task_start_time", m_clock.wallTime() } });
    Ref<QVTaskModel> task = LPersistableObjectLoader::load(record).value().objectAs<QVTaskModel>();
    ASSERT_TRUE(task);
    ASSERT_TRUE(task->taskFlags());
    EXPECT_FALSE(task->readyForCompletion());
    platform::Value saved = LPersistableObjectArchiver::persist(platform::Value(task));
    EXPECT_TRUE(saved.get("flags").isDictionary()) << "outside data never reaches the archiver's assertion";
}

TEST_F(Model_TaskModel, ATaskWhoseDefinitionIsMissingLoadsRunsAndSavesWithoutRaising)
{
    // A damaged save, or content that dropped the definition: the game must still start.
    struct Case {
        const char* name;
        platform::Value reference; // the record's definition keys
    };
    const Case cases[] = {
        { "a definition the content lacks",
            platform::Value::dictionary({ { "task_def_type", "BuildingUpgradeDef" }, { "task_def_id", "gone" } }) },
        { "no definition named", platform::Value::dictionary() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Value record = c.reference;
        record.set("__class__", "QVTaskModel");
        // Started just now, so being ready below can only come from the missing definition and not
        // from time that has passed.
        record.set("task_start_time", m_clock.wallTime());
        Ref<QVTaskModel> task = LPersistableObjectLoader::load(record).value().objectAs<QVTaskModel>();
        ASSERT_TRUE(task);
        task->didDeserialize(0);
        task->didDeserialize(1);
        EXPECT_FALSE(task->taskDef());
        EXPECT_TRUE(task->readyForCompletion()) << "nothing to wait for";
        EXPECT_TRUE(task->shouldAutoComplete()) << "nothing to collect";
        EXPECT_FALSE(task->attachmentTag());
        EXPECT_EQ(task->speedBoostStoreObjectId(), std::nullopt);
        EXPECT_EQ(task->remainingTimeCountdownString(), std::nullopt);
        EXPECT_EQ(task->rewardLevel(), 0.0f);
        EXPECT_TRUE(task->internalBuildGenericReward(platform::Value::dictionary()));
        platform::Value saved = LPersistableObjectArchiver::persist(platform::Value(task));
        // In the second case neither side has the key, so this also checks that saving does not
        // invent an id.
        EXPECT_EQ(saved.get("task_def_id"), c.reference.get("task_def_id")) << "the reference is kept";
        runFor(1);
    }
}
