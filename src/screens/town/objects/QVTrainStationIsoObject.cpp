/*
 * Keeps a train and a bubble on the station in step with the saved game. The train is polled:
 * update() derives the wanted state from the station model, and a change of state swaps the single
 * attachment through playAttachment(). The bubble is driven by events instead: updateVisuals() and
 * the mission notification both lead to updateTrainStationAccessory(), which counts pets in the
 * stable. The two read different models, so neither is derived from the other. Callbacks handed
 * out hold the station weakly, because they can run after it is gone.
 */
#include "screens/town/objects/QVTrainStationIsoObject.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/QVAttachmentDef.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/objects/QVLandmarkIsoObject.h"
#include "view/world/objects/LGObjectAttachment.h"

namespace {

// The bubble stands this far from where the accessory maker puts it.
constexpr CGPoint kBubbleOffset { -16, -100 };

} // namespace

// Compares definition identifiers, not objects. Without valid town defaults, or for a model
// without a definition, the answer is false.
bool QVTrainStationIsoObject::isTrainStation(const QVBuildingModel& model)
{
    LDefinitionProxy<QVTownDefaultDef> defaults = QVTownDefaultDef::getDefault();
    if (!defaults.hasValidGameDefinition() || !model.buildingDef())
        return false;
    const Ref<LGameDefinitionProxy>& airport = defaults->airportDef();
    return airport && airport->definitionIdentifier() == model.buildingDef()->definitionIdentifier();
}

QVTrainStationIsoObject::~QVTrainStationIsoObject()
{
    // The flag is set only by initWithBuilding(), so an object that was never initialised has no
    // registration to remove.
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVTrainStationIsoObject::initWithBuilding(const Ref<QVBuildingModel>& model)
{
    QVLandmarkIsoObject::initWithBuilding(model);
    if (node())
        node()->setDrawingTag(kDrawingTag);
    // The null object leaves the sender open. The registration must end with this object, which is
    // why m_observing is set for the destructor.
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVTrainStationIsoObject::missionTasksUpdated, QVGameEvent::kNumCompletedMissionTasksUpdated, nullptr);
    m_observing = true;
}

void QVTrainStationIsoObject::missionTasksUpdated(platform::Notification&)
{
    // The note's content is not read; the count is taken afresh from the save.
    updateTrainStationAccessory();
}

void QVTrainStationIsoObject::updateVisuals()
{
    // The base class goes first, so the bubble check sees the accessories as that refresh left
    // them.
    QVLandmarkIsoObject::updateVisuals();
    updateTrainStationAccessory();
}

void QVTrainStationIsoObject::update(float seconds)
{
    Ref<QVTrainStationModel> station = QVSaveGame::localTrainStation();
    // A missing station model counts as no mission waiting, so the station still gets its idle
    // train.
    int32_t wanted
        = station && station->courierMissionsReadyForCompletion() ? StateMissionsWaiting : StateNoMissionWaiting;
    // m_curState starts as StateNone, which is never wanted here, so the first update always
    // starts an animation. After that, one is started only on a change.
    if (wanted != m_curState) {
        willTransitionFromState_toState(m_curState, wanted);
        // The state moves on even if no animation could be attached, so a missing definition is
        // logged once per change and not at each update.
        m_curState = wanted;
    }
    QVLandmarkIsoObject::update(seconds);
}

void QVTrainStationIsoObject::willTransitionFromState_toState(int32_t from, int32_t to)
{
    switch (to) {
    case StateNoMissionWaiting:
        // Only a train that was there can depart. From StateNone (0) to StateNoMissionWaiting (2)
        // the idle train appears at once; from 1 to 2 the departure plays first and its finished
        // block starts the idle one.
        if (from == StateMissionsWaiting)
            playDepartingAnimation();
        else
            playIdleAnimation();
        break;
    case StateMissionsWaiting:
        playArrivingAnimation();
        break;
    // update() does not ask for this state; it serves a direct caller that wants the train gone.
    case StateNone:
        removeAttachment();
        break;
    default:
        break;
    }
}

void QVTrainStationIsoObject::playArrivingAnimation()
{
    playAttachment(kArrivingAttachment, true, false);
}

void QVTrainStationIsoObject::playIdleAnimation()
{
    playAttachment(kIdleAttachment, false, false);
}

void QVTrainStationIsoObject::playDepartingAnimation()
{
    playAttachment(kDepartingAttachment, true, true);
}

void QVTrainStationIsoObject::removeAttachment()
{
    if (!m_trainAttachment)
        return;
    // The name is copied and the pointer cleared before the removal, since the attachments own the
    // object and may destroy it there. A finished block that runs during the removal then finds no
    // train and starts nothing.
    std::string name = m_trainAttachment->attachName();
    m_trainAttachment = nullptr;
    removeAttachmentWithName(name);
}

void QVTrainStationIsoObject::playAttachment(const char* definition, bool oneShot, bool thenIdle)
{
    Ref<QVAttachmentDef> attachment = QVAttachmentDef::definition(definition);
    // Checked before the old train is removed: with an unusable definition the current train
    // stays.
    if (!attachment || attachment->attachmentPoints().empty() || attachment->animations().empty()) {
        LLOG_ERROR(LogGroup::Town, "Train station: no attachment definition %@", std::string(definition));
        return;
    }
    const std::string& animation = attachment->animations().front();
    const std::string& pointName = attachment->attachmentPoints().front();
    // There is one train at a time. From here on a failure leaves the station without a train and
    // m_trainAttachment null.
    removeAttachment();
    Ref<LGObjectAttachment> attached;
    if (oneShot) {
        LGAttachPoint* point = attachPointWithName(pointName);
        if (!point) {
            LLOG_ERROR(LogGroup::Town, "Train station: no attach point %@", pointName);
            return;
        }
        Weak<QVTrainStationIsoObject> self(this);
        // The block copies the animation name, because it runs long after this call has returned.
        // It compares that name with the current attachment to tell whether its own train is still
        // the one shown.
        attached = attachOneShotAnimation_withAttachPoint_animFinishedBlock(
            animation, Ref<LGAttachPoint>(point), [self, animation, thenIdle](LGObject&) {
                Ref<QVTrainStationIsoObject> station = self.lock();
                // The departure over and nothing else started since: the idle train follows.
                if (station && thenIdle && station->m_trainAttachment
                    && station->m_trainAttachment->attachName() == animation)
                    station->playIdleAnimation();
            });
    } else {
        attached = attachAnimation_atPoint(animation, pointName);
    }
    if (!attached)
        return;
    if (attached->sprite())
        attached->sprite()->setDrawingTag(kDrawingTag);
    m_trainAttachment = attached.get();
}

void QVTrainStationIsoObject::updateTrainStationAccessory()
{
    Ref<QVPetStableModel> stable = QVSaveGame::localStable();
    size_t waiting = stable ? stable->petsWithCourierMissionsReadyToComplete().size() : 0;
    LGNode* accessories = accessoryNode();
    // The tag on the accessory node is the only record of the bubble, so there is no flag to keep
    // in step.
    bool shown = accessories && accessories->getChildByTag(kBubbleTag);
    // Only the change between none and some matters: going from 2 waiting pets to 3 leaves the
    // bubble alone, going from 1 to 0 removes it.
    if (shown == (waiting != 0))
        return;
    removeAllAccessories();
    if (waiting == 0)
        return;
    Weak<QVTrainStationIsoObject> self(this);
    Ref<CCNode> bubble = QVIsoAccessory::bubbleForTag_target_selector_parentNode(
        kBubbleTag,
        [self](platform::Object*) {
            if (Ref<QVTrainStationIsoObject> station = self.lock())
                station->clickBuildingForBubble();
        },
        node());
    if (!bubble || !accessories)
        return;
    CGPoint position = bubble->position();
    // Shifts the maker's position instead of replacing it: a bubble placed at (50, 120) ends at
    // (34, 20).
    bubble->setPosition(CGPointMake(position.x + kBubbleOffset.x, position.y + kBubbleOffset.y));
    accessories->addChild(bubble);
}
