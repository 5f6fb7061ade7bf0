/*
 * Runs a timed task from a start time, a definition and modifiers, without a stored countdown. The
 * time left is worked out from the synchronised clock on demand, so a task goes on while the game
 * is closed and the ticks only check for the end. Starting and loading both lead to
 * scheduleExpirationTimer, which listens for ticks or, for a task already due, defers
 * prepForCompletion. That method sets the saved ready flag, and from then on the flag outranks the
 * clock. The definition may be absent, so methods that read it have an answer for that case.
 */
#include "game/model/saved/QVTaskModel.h"

#include "base/core/LGameTimer.h"
#include "base/core/LLogMacro.h"
#include "base/core/LSynchronizedDate.h"
#include "base/core/NSDateHelpers.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingTaskDef.h"
#include "game/model/definitions/QVTaskDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

Ref<QVTaskModel> QVTaskModel::initForTaskDef(Ref<LGameDefinitionProtocol> taskDef)
{
    return initForTaskDef_initialModifiers(std::move(taskDef), {});
}

Ref<QVTaskModel> QVTaskModel::initForTaskDef_initialModifiers(
    Ref<LGameDefinitionProtocol> taskDef, std::vector<Ref<QVPersistableGameModel>> modifiers)
{
    Ref<QVTaskModel> task = makeRef<QVTaskModel>();
    task->startTask(std::move(taskDef), std::move(modifiers));
    return task;
}

// The timer is scheduled last because it needs the definition, flags, start time and modifiers to
// tell whether the task is already due.
void QVTaskModel::startTask(Ref<LGameDefinitionProtocol> taskDef, std::vector<Ref<QVPersistableGameModel>> modifiers)
{
    m_taskDef = std::move(taskDef);
    m_taskFlags = makeRef<QVFlags>();
    m_taskStartTime = LSynchronizedDate::sharedDate().timeIntervalSince1970();
    m_taskModifiers = std::move(modifiers);
    scheduleExpirationTimer();
}

Ref<QVTaskDef> QVTaskModel::taskDef() const
{
    // A saved task may name a definition the loaded content lacks (a damaged save, or
    // content that dropped it): none, rather than the proxy's exception, so the game
    // still starts and the record keeps its reference for content that has it.
    if (auto proxy = dynamicRefCast<LGameDefinitionProxy>(m_taskDef))
        return proxy->hasValidGameDefinition() ? dynamicRefCast<QVTaskDef>(proxy->definition()) : Ref<QVTaskDef>();
    return dynamicRefCast<QVTaskDef>(m_taskDef);
}

void QVTaskModel::addTaskModifiers(const std::vector<Ref<QVPersistableGameModel>>& modifiers)
{
    m_taskModifiers.insert(m_taskModifiers.end(), modifiers.begin(), modifiers.end());
}

// Modifiers multiply: 50 and 75 give 100, then 50, then 37.5 cut to 37. With no modifiers the
// result is 100.
int32_t QVTaskModel::completionTimePercentageModifier() const
{
    int32_t percentage = 100;
    for (const Ref<QVPersistableGameModel>& modifier : m_taskModifiers) {
        auto* delegate = dynamic_cast<QVTaskModifierDelegate*>(modifier.get());
        if (!delegate)
            continue;
        // In single precision and truncated after each step, as the game always has.
        float factor = static_cast<float>(delegate->completionTimePercentageModifier()) / 100.0f;
        percentage = static_cast<int32_t>(static_cast<float>(percentage) * factor);
    }
    return percentage;
}

// Modifiers add to a base of 100: 10 and 25 give 135. A model in the list that is not a modifier
// delegate is skipped, as it is for the time.
int32_t QVTaskModel::rewardPercentageModifier() const
{
    int32_t percentage = 100;
    for (const Ref<QVPersistableGameModel>& modifier : m_taskModifiers) {
        if (auto* delegate = dynamic_cast<QVTaskModifierDelegate*>(modifier.get()))
            percentage += delegate->rewardPercentageModifier();
    }
    return percentage;
}

// In whole seconds, cut rather than rounded: 90 seconds at 75 % is 67.5, so 67, and a minimum of
// 120 would raise that to 120. A missing definition counts as 0 seconds, which makes the task due
// at once unless a subclass sets a minimum.
int32_t QVTaskModel::taskBuildTime() const
{
    Ref<QVTaskDef> definition = m_taskDef ? taskDef() : Ref<QVTaskDef>();
    int32_t buildTime = definition ? definition->buildTime() : 0;
    float factor = static_cast<float>(completionTimePercentageModifier()) / 100.0f;
    int32_t time = static_cast<int32_t>(static_cast<float>(buildTime) * factor);
    int32_t minimum = minimumAllowableTaskTime();
    return minimum == -1 ? time : std::max(time, minimum);
}

double QVTaskModel::elapsedTime() const
{
    // A ready task reports its full build time whatever the clock says, so it cannot become
    // unready if the clock moves back or a modifier is added.
    if (isFlaggedReady())
        return taskBuildTime();
    // Negative while the clock reads earlier than the start time; the time left is then longer
    // than the build time.
    return LSynchronizedDate::sharedDate().timeIntervalSince1970() - m_taskStartTime;
}

double QVTaskModel::remainingTime() const
{
    double remaining = taskBuildTime() - elapsedTime();
    return remaining > 0 ? remaining : 0;
}

bool QVTaskModel::readyForCompletion() const
{
    return isFlaggedReady() || remainingTime() <= 0;
}

// A fraction from 0 to 1 despite the name: 50 of 200 seconds gives 0.25. The clamp covers a clock
// before the start and a task past its end.
float QVTaskModel::completionPercentage() const
{
    int32_t buildTime = taskBuildTime();
    // Avoids a division by zero; a task without build time reports 0 even when it is ready.
    if (buildTime < 1)
        return 0;
    float fraction = static_cast<float>(elapsedTime() / buildTime);
    return std::clamp(fraction, 0.0f, 1.0f);
}

void QVTaskModel::scheduleExpirationTimer()
{
    if (!readyForCompletion()) {
        LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, kTickInterval);
        return;
    }
    // A task loaded with its flag set has already told its owner, so it needs neither a timer nor
    // a second call.
    if (isFlaggedReady())
        return;
    // Due while the game was closed: ready on the next run-loop turn, without an event.
    Ref<QVTaskModel> protect { *this };
    // Deferring matters for new tasks too: the creator can set the delegate only after
    // initForTaskDef has returned, and a direct call here would find no owner to tell.
    platform::RunLoop::main().performAfterDelay(0, [protect] { protect->prepForCompletion(); });
}

bool QVTaskModel::prepForCompletion()
{
    if (isFlaggedReady())
        return false;
    // A task made with the plain constructor has no flags object yet.
    if (!m_taskFlags)
        m_taskFlags = makeRef<QVFlags>();
    // Set before the owner is told, so the owner already sees a ready task and a nested call
    // returns false instead of telling it twice.
    m_taskFlags->set(kReadyForCompletionFlag);
    LGameTimer::sharedTimer()->removeTimerListener(*this);
    // The owner is held weakly and may be gone; the task becomes ready all the same.
    if (Ref<platform::Object> owner = m_taskDelegate.lock()) {
        if (auto* delegate = dynamic_cast<QVTaskDelegate*>(owner.get()))
            delegate->taskReadyForCompletion(*this);
    }
    return true;
}

// The elapsed seconds are ignored because readiness comes from the clock, so late or missed ticks
// add no error. The notification follows prepForCompletion, so its listeners find the flag set and
// the owner already told.
void QVTaskModel::timerFired(float)
{
    if (!readyForCompletion())
        return;
    // The owner may let go of the task while it handles the news.
    Ref<QVTaskModel> protect { *this };
    platform::RunLoop::releaseLater(protect);
    prepForCompletion();
    QVGameNotifications::notifyTaskTimerExpired(protect);
}

Ref<QVGrantRewardNotificationData> QVTaskModel::internalBuildGenericReward(const platform::Value& context)
{
    Ref<QVTaskDef> definition = taskDef();
    Ref<QVGrantRewardNotificationData> data = QVGrantRewardNotificationData::createForDef(
        definition ? Ref<platform::Object>(definition->completionReward()) : Ref<platform::Object>());
    data->rewardContext().set("task", platform::Value(Ref<platform::Object>(*this)));
    // Written after the task itself, so an entry named "task" in the caller's context takes its
    // place.
    for (const platform::Value::Entry& entry : context.dictionaryEntries())
        data->rewardContext().set(entry.key, entry.value);
    return data;
}

bool QVTaskModel::shouldAutoComplete() const
{
    Ref<QVTaskDef> definition = taskDef();
    // Without its definition there is nothing to collect.
    if (!definition || definition->autoComplete())
        return true;
    // A reward that is missing or cannot be resolved leaves nothing to collect, so the task need
    // not wait for the player.
    Ref<LGameDefinitionProxy> reward = definition->completionReward();
    return !reward || !reward->hasValidGameDefinition();
}

Ref<platform::Object> QVTaskModel::attachmentTag() const
{
    if (!m_taskDef)
        return {};
    // The type is read from the reference, so other kinds of task return before the definition is
    // resolved.
    const std::string& type = m_taskDef->definitionType();
    if (type != "BuildingUpgradeDef" && type != "BuildingProductDef")
        return {};
    Ref<QVBuildingTaskDef> definition = dynamicRefCast<QVBuildingTaskDef>(taskDef());
    if (!definition)
        return {};
    // A task that completes by itself keeps its in-progress attachment even when ready, since it
    // has no stage of waiting to be collected.
    const LDefinitionProxy<QVAttachmentDef>& attachments = (shouldAutoComplete() || !readyForCompletion())
        ? definition->inProgressAttachments()
        : definition->completedAttachments();
    if (!attachments.hasValidGameDefinition())
        return {};
    return attachments.get();
}

std::optional<std::string> QVTaskModel::speedBoostStoreObjectId() const
{
    Ref<QVTaskDef> definition = taskDef();
    Ref<LSpeedBoostDef> boost = definition ? definition->speedBoostDef() : Ref<LSpeedBoostDef>();
    if (!boost)
        return std::nullopt;
    // Asked with the time left now, not the full build time, so the answer may change as the task
    // runs.
    return boost->storeItemIdForDuration(remainingTime());
}

std::optional<std::string> QVTaskModel::remainingTimeCountdownString() const
{
    Ref<QVTaskDef> definition = taskDef();
    if (readyForCompletion() || !definition)
        return std::nullopt;
    double remaining = std::max(remainingTime(), 0.0);
    // The countdown takes an end date, so the seconds left are added to the wall clock: with 90
    // left at wall time 1000 the end is 1090. The synchronised start time is not mixed in, as the
    // two clocks may differ.
    platform::Date end { platform::Clock::shared().wallTime() + remaining };
    std::string countDown = NSDate::countDownString(end);
    return LStringTable::sharedStrings()->stringForKey_replacements(definition->remainingTimeLocalizedKey(),
        { { "newline", platform::Value("\n") }, { "time", platform::Value(countDown) } });
}

float QVTaskModel::rewardLevel() const
{
    Ref<QVTaskDef> definition = taskDef();
    return definition ? definition->rewardLevel() : 0.0f;
}

void QVTaskModel::initUsingLoader(LPersistableObjectLoader& loader)
{
    // Tasks take no patch data: only their own keys.
    // Written as required: a record without flags loads as a task with none set.
    m_taskFlags = loader.objectForKey<QVFlags>("flags");
    if (!m_taskFlags)
        m_taskFlags = makeRef<QVFlags>();
    // Emptied first so that loading into a used object does not apply modifiers twice.
    m_taskModifiers.clear();
    platform::Value modifiers = loader.arrayForKey("tskmds");
    for (const platform::Value& item : modifiers.arrayItems()) {
        if (Ref<QVPersistableGameModel> modifier = item.objectAs<QVPersistableGameModel>())
            m_taskModifiers.push_back(std::move(modifier));
    }
    std::string_view type = loader.stringForKey("task_def_type").stringView();
    std::string_view identifier = loader.stringForKey("task_def_id").stringView();
    // Two empty strings mean the task was saved without a definition. Otherwise a proxy is kept,
    // and whether the content has the definition is checked later, in taskDef().
    if (!type.empty() || !identifier.empty())
        m_taskDef = LGameDefinitionProxy::proxyForType_andIdentifierViews(type, identifier);
    m_taskStartTime = loader.numberForKey("task_start_time").doubleValue();
}

// Type and identifier come from the reference, not the resolved definition, so a task whose
// definition is absent is saved with its reference intact. The keys must match those in
// initUsingLoader and ownPersistedKeys.
void QVTaskModel::persist(LPersistableObjectArchiver& archiver)
{
    archiver.setObject_forKey(platform::Value(m_taskFlags), "flags");
    archiver.setArray_forKey(m_taskModifiers, "tskmds");
    if (m_taskDef) {
        archiver.setText_forKey(m_taskDef->definitionType(), "task_def_type");
        archiver.setText_forKey(m_taskDef->definitionIdentifier(), "task_def_id");
    }
    archiver.setNumber_forKey(platform::Value(m_taskStartTime), "task_start_time");
    QVPersistableGameModel::persist(archiver);
}

void QVTaskModel::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    // Limited to one pass so the timer is set up once, after initUsingLoader has filled the fields
    // that decide whether the task is due.
    if (pass == 1)
        scheduleExpirationTimer();
}

// Uses the reference only, so logging a task does not resolve its definition.
std::string QVTaskModel::description() const
{
    return platform::stringWithFormat("<QVTaskModel %@.%@ start=%.3f ready=%d>",
        m_taskDef ? m_taskDef->definitionType() : std::string("none"),
        m_taskDef ? m_taskDef->definitionIdentifier() : std::string("none"), m_taskStartTime, isFlaggedReady() ? 1 : 0);
}
