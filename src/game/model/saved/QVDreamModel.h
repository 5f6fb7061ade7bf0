#pragma once

// A pet's dream: active, awaiting collection, or complete, and for the step kinds how
// many steps are done. A dream listens to its kind's game event while it is active,
// catches up on progress made before it existed, and pays its reward once, when the
// player collects it. The statistics of the pet's definition hold the dreams.
//
//   QVDreamModel: QVDreamHouseModel, QVDreamBusinessModel, QVDreamVacationModel,
//   QVDreamAcquirePetModel, QVIncrementalDreamModel (QVDreamDecorationModel,
//   QVDreamCollectModel, QVDreamExpansionModel, QVDreamDelightPetModel), each in
//   its own files.

#include "game/model/definitions/LGameDefinitionProtocol.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/saved/QVModelAnalyticsServices.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "platform/foundation/Notification.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QVDreamDef;
class QVPetModel;

class QVDreamModel : public QVPersistableGameModel {
public:
    enum State : int32_t { kActive = 0, kAwaitingCollection = 1, kComplete = 2 };

    // Creation: the model of the definition's kind, caught up with the pet's progress.
    static Ref<QVDreamModel> createForDreamDef_petModel(Ref<LGameDefinitionProtocol> dreamDef, QVPetModel& pet);
    void initWithDreamDef_petDef(Ref<LGameDefinitionProtocol> dreamDef, Ref<LGameDefinitionProtocol> petDef);
    ~QVDreamModel() override;

    // State and progress
    int32_t dreamState() const { return m_dreamState; }
    void setDreamState(int32_t state) { m_dreamState = state; }
    bool isActive() const { return m_dreamState == kActive; }
    bool awaitingCollection() const { return m_dreamState == kAwaitingCollection; }
    bool isComplete() const { return m_dreamState == kComplete; }
    void completeDream();
    // The reward granted, or none when the dream was not awaiting collection.
    Ref<platform::Object> collectDream();
    virtual bool shouldAutoCollect() const { return false; }
    virtual void resetProgress();
    virtual void petWasDestroyed() { }
    virtual void applySpecialPendingDreamState(std::optional<int32_t> state);
    virtual bool isIncremental() const { return false; }

    // Definitions
    Ref<QVDreamDef> dreamDef() const;
    const Ref<LGameDefinitionProtocol>& dreamDefReference() const { return m_dreamDef; }
    const Ref<LGameDefinitionProtocol>& petDefReference() const { return m_petDef; }
    uint32_t dreamType() const;
    std::string dreamId() const { return m_dreamDef ? m_dreamDef->definitionIdentifier() : std::string(); }
    Ref<QVPetModel> pet() const;

    // The reward: generated once and kept in the saved record until collected, so the
    // reward the pet book shows is the one paid, also after a restart.
    Ref<platform::Object> displayReward();
    Ref<platform::Object> collectionReward() { return displayReward(); }

    // Texts and pictures of the pet book
    virtual platform::Value replacements() const;
    bool isSingular() const;
    std::string dreamTitleKey() const;
    virtual std::string dreamTitle() const;
    // "Icon_CheckMarkLarge" when complete, "Icon_CheckMarkYellow" awaiting collection,
    // else none.
    virtual std::string checkMarkImageNameForCurrentState() const;
    // The picture of what the pet dreams of: the definition's.
    virtual Ref<platform::Image> dreamGoalImage() const;
    std::string callToActionText() const;
    platform::Color callToActionButtonColor() const;

    // Persistence
    void markDirty();
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    std::string description() const override;

protected:
    // The kind's event and whether an event of it counts for this dream.
    virtual std::string_view eventName() const = 0;
    virtual void handleEvent(platform::Notification& notification) = 0;
    virtual void applyRetroactiveProgress(QVPetModel&) { }
    // The call to action of an active dream; the kinds with their own text override it.
    virtual std::string activeCallToActionKey() const { return "petbook.getNow"; }
    // The analytics line sent when the dream is collected: the kind's action, and the
    // fields the kind adds to the pet's and the dream's identifiers.
    virtual std::string analyticsAction() const { return "Other"; }
    virtual void addAnalyticsFields(QVAnalyticsEventFields&) const { }
    void sendDreamCompleteAnalytic() const;
    bool isSamePet(const platform::Object* subject) const;
    // The pet an event names, or none.
    static Ref<QVPetModel> eventPet(const platform::Notification& notification);
    // The price's value and currency into the two fields; empty texts while the store
    // does not know the price.
    static void priceFields(const std::optional<QVStorePrice>& price, std::optional<std::string>& value,
        std::optional<std::string>& currency);
    void bindNotifications();
    void unbindNotifications();

private:
    void eventReceived(platform::Notification& notification);

    Ref<LGameDefinitionProtocol> m_petDef;
    Ref<LGameDefinitionProtocol> m_dreamDef;
    int32_t m_dreamState = kActive;
    bool m_bound = false;
    Ref<platform::Object> m_reward;
    // The saved form of the reward as loaded, made into the reward on first need and
    // written back as it was while the reward code cannot make it.
    platform::Value m_rewardArchive;
};
