#pragma once

// A timed task: construction, an upgrade, a business's product, an expansion
// clearing, a courier mission. It starts at a time on the server-synchronised clock,
// lasts its definition's build time as changed by percentage modifiers, checks itself
// once a second on the game timer, and tells its owner exactly once when it becomes
// ready. A ready task never runs again.

#include "base/core/LBulkAllocation.h"
#include "base/core/LGameTimerListener.h"
#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVFlags.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "game/model/saved/QVTaskDelegate.h"
#include "game/model/saved/QVTaskModifierDelegate.h"

#include <optional>
#include <string>
#include <vector>

class QVTaskDef;

class QVTaskModel : public QVPersistableGameModel, public QVTaskModifierDelegate, public LGameTimerListener {
    QV_PERSISTABLE_CLASS(QVTaskModel)
    QV_BULK_ALLOCATED
public:
    static constexpr uint32_t kReadyForCompletionFlag = 1;
    static constexpr double kTickInterval = 1.0;

    static std::string classNameToPersist() { return "QVTaskModel"; }

    // Creation: starts now on the synchronised clock and schedules the timer.
    QVTaskModel() = default;
    static Ref<QVTaskModel> initForTaskDef(Ref<LGameDefinitionProtocol> taskDef);
    static Ref<QVTaskModel> initForTaskDef_initialModifiers(
        Ref<LGameDefinitionProtocol> taskDef, std::vector<Ref<QVPersistableGameModel>> modifiers);

    // Timing
    // The shortest build time allowed; -1 for none (courier missions have one).
    virtual int32_t minimumAllowableTaskTime() const { return -1; }
    void addTaskModifiers(const std::vector<Ref<QVPersistableGameModel>>& modifiers);
    int32_t taskBuildTime() const;
    int32_t completionTimePercentageModifier() const override;
    int32_t rewardPercentageModifier() const override;
    double elapsedTime() const;
    double remainingTime() const;
    bool readyForCompletion() const;
    float completionPercentage() const;
    void scheduleExpirationTimer();
    // Sets the ready flag, stops the timer and tells the owner; false when already ready.
    bool prepForCompletion();
    void timerFired(float elapsedSeconds) override;

    // What the task shows and pays
    Ref<QVGrantRewardNotificationData> internalBuildGenericReward(const platform::Value& context);
    Ref<QVGrantRewardNotificationData> generateReward(const platform::Value& context)
    {
        return internalBuildGenericReward(context);
    }
    bool shouldAutoComplete() const;
    // The attachment definition a building shows for the task (building tasks only).
    Ref<platform::Object> attachmentTag() const;
    // The store item identifier that hurries the remaining time; none without a
    // speed boost (the store looks the object up by it).
    std::optional<std::string> speedBoostStoreObjectId() const;
    std::optional<std::string> remainingTimeCountdownString() const;
    float rewardLevel() const;

    // Fields
    // The definition (a lazy reference after loading; raises when it is missing).
    Ref<QVTaskDef> taskDef() const;
    const Ref<LGameDefinitionProtocol>& taskDefReference() const { return m_taskDef; }
    const Ref<QVFlags>& taskFlags() const { return m_taskFlags; }
    double taskStartTime() const { return m_taskStartTime; }
    const std::vector<Ref<QVPersistableGameModel>>& taskModifiers() const { return m_taskModifiers; }
    // The owner, not held; it answers QVTaskDelegate.
    Ref<platform::Object> taskDelegate() const { return m_taskDelegate.lock(); }
    void setTaskDelegate(platform::Object* delegate) { m_taskDelegate = delegate; }

    // Persistence: no patch data and no timer on load; pass 1 schedules the timer.
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[]
            = { "flags", "tskmds", "task_def_type", "task_def_id", "task_start_time" };
        return keys;
    }

    std::string description() const override;

protected:
    // Starts this task now for the definition (what initForTaskDef_initialModifiers does
    // for a plain task; subclasses start themselves with it).
    void startTask(Ref<LGameDefinitionProtocol> taskDef, std::vector<Ref<QVPersistableGameModel>> modifiers);

private:
    bool isFlaggedReady() const { return m_taskFlags && m_taskFlags->test(kReadyForCompletionFlag); }

    Ref<QVFlags> m_taskFlags;
    Ref<LGameDefinitionProtocol> m_taskDef;
    double m_taskStartTime = 0;
    Weak<platform::Object> m_taskDelegate;
    std::vector<Ref<QVPersistableGameModel>> m_taskModifiers;
};
