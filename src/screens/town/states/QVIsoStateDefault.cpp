/*
 * Handles taps while the player simply looks at the town. The tutorial gets each tap first, then
 * the base class picks the object and calls the handlers here, which finish something that is
 * ready, switch to a more specific state or show a popup. A handler that returns false leaves the
 * tap to the base class's forwarding rule. Entering the state also shows queued level-up screens,
 * after the tutorial has been told. Whether the train station and the check-in portal open depends
 * on expressions in the gameplay definition.
 */
#include "screens/town/states/QVIsoStateDefault.h"

#include "game/model/definitions/QVBuildingDef.h"
#include "platform/foundation/LogGroups.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVLevelUpQueueServices.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "screens/town/states/QVPetFocusGoals.h"

#include "base/core/LAudioSystem.h"
#include "base/core/LLogMacro.h"
#include "base/core/NSStringGameUtilities.h"
#include "base/core/expression/LXExpression.h"
#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/definitions/QVTravelCategoryDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/store/rewards/LRewardDef.h"
#include "game/store/rewards/QVDelightRewardDef.h"
#include "view/widgets/QVAlertView.h"

#include "platform/foundation/Format.h"
#include "platform/ui/Colors.h"

using namespace platform;

namespace {

// An expression of the gameplay definition as a switch: none means on.
bool featureEnabled(const std::string& expressionText)
{
    // Both an empty text and one that yields no expression leave the feature on, so only an
    // expression that evaluates to false locks it.
    if (expressionText.empty())
        return true;
    Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(expressionText);
    if (!expression)
        return true;
    // The expression reads the local player under the name "player".
    Value source = Value::dictionary({ { "player", Value(Ref<Object>(QVPlayerModel::localPlayer())) } });
    return expression->boolValueWithDefault_dataSource(true, LXDataSource(source));
}

std::string gameplayExpression(std::string (QVGameplayDefaultDef::*field)() const)
{
    LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
    // The empty text returned here is read by featureEnabled() as on, so missing gameplay data
    // does not lock a feature.
    if (!gameplay.proxy()->hasValidGameDefinition())
        return {};
    return ((*gameplay.get()).*field)();
}

} // namespace

void QVIsoStateDefault::onEnterState()
{
    // The base class and the tutorial come before the level-up screens, because the tutorial
    // decides whether those must wait.
    QVIsoState::onEnterState();
    QVTownTutorialServices::shared()->tutorialOnEnterState(*this);
    processPendingLevelUpDisplays();
}

bool QVIsoStateDefault::tapDetected(GestureRecognizer& recognizer)
{
    // A tap the tutorial takes does not reach the base class, so it is not recorded as the last
    // touch either.
    if (QVTownTutorialServices::shared()->tutorialTapDetected(*this))
        return true;
    return QVIsoState::tapDetected(recognizer);
}

void QVIsoStateDefault::playPetSound(QVPetModel& pet)
{
    if (Ref<QVPetDef> def = pet.petDef())
        LAudioSystem::sharedSystem()->playSoundForString(def->sfxString());
}

void QVIsoStateDefault::playUISound(int32_t sound)
{
    LAudioSystem::sharedSystem()->playUISound(sound);
}

void QVIsoStateDefault::grantDelightReward(QVPetModel& pet, QVPetIsoObject* petObject, bool notifyFullyDelighted)
{
    // Holds the pet for the whole call, since the notifications below run code that could drop
    // other references to it.
    Ref<QVPetModel> protect(pet);
    Ref<QVPetDef> def = pet.petDef();
    // Each link may be missing: the pet's definition, its reward entry, or a reward of the
    // expected type. Any gap gives null and ends in the error log below.
    Ref<QVDelightRewardDef> rewards = def && def->delightRewardDef()
        ? dynamicRefCast<QVDelightRewardDef>(def->delightRewardDef()->definition())
        : nullptr;
    if (rewards) {
        // The reward depends on the delight reached, so it is chosen before the cooldown starts.
        Ref<LRewardDef> reward = rewards->getRewardForDelightAmount(pet.currentDelight());
        // Without an object in the town there is no cell to show the reward at, and the marker for
        // no location is passed.
        CGPoint location = petObject ? petObject->gridLocation() : QVGrantRewardNotificationData::kNoLocation;
        Ref<QVGrantRewardNotificationData> data
            = QVGrantRewardNotificationData::createForDef_gridLocation(Ref<Object>(reward), location);
        // The pet must be in the context before the notification goes out, as receivers read the
        // data from then on.
        data->rewardContext().set("pet", Value(Ref<Object>(protect)));
        data->setStagger(true);
        QVGameNotifications::notifyGrantReward(data);
    } else {
        LLOG_ERROR(LogGroup::Town, "Pet %@ has no delight reward to grant",
            def ? def->definitionIdentifier() : std::string("?"));
    }
    if (notifyFullyDelighted)
        QVGameNotifications::notifyGoalPetFullyDelighted(protect);
    // Runs with or without a reward, so a pet whose definition lacks one still enters its
    // cooldown.
    pet.startDelightCooldown();
    // The reward is taken: the pet stops dancing under its coin bubble and goes about its day.
    if (petObject)
        QVPetFocusGoals::resetRootGoal(*petObject);
}

bool QVIsoStateDefault::handleTapOnPet(QVPetIsoObject& petObject)
{
    QVPetModel* pet = petObject.pet();
    if (!pet)
        return false;
    // States 6 to 8 open the delight screen state, 9 pays out on the spot, and 13 opens the
    // control state. In other states the tap is unhandled and makes no sound.
    switch (pet->petState()) {
    case 6:
    case 7:
    case 8:
        playPetSound(*pet);
        switchToIsoState(makeRef<QVIsoStatePetDelight>(petObject));
        return true;
    case 9:
        playPetSound(*pet);
        grantDelightReward(*pet, &petObject, true);
        return true;
    case 13:
        playPetSound(*pet);
        switchToIsoState(makeRef<QVIsoStatePetControl>(petObject));
        return true;
    default:
        return false;
    }
}

bool QVIsoStateDefault::handleTapOnLandmark(QVBuildingIsoObject& landmark)
{
    QVBuildingModel* model = landmark.building();
    LDefinitionProxy<QVTownDefaultDef> defaults = QVTownDefaultDef::getDefault();
    if (!model || !defaults.proxy()->hasValidGameDefinition())
        return false;
    // A copy, because the model may have no definition, in which case the text is empty.
    const std::string identifier = model->buildingDef() ? model->buildingDef()->definitionIdentifier() : std::string();
    auto matches
        = [&](const Ref<LGameDefinitionProxy>& def) { return def && def->definitionIdentifier() == identifier; };
    // The landmark objects are told apart by the identifiers in the town defaults, not by their
    // class. A landmark that matches none of the three is left unhandled.
    if (matches(defaults->postOfficeDef())) {
        handleTapOnPostOffice();
        return true;
    }
    if (matches(defaults->checkinHoleDef())) {
        handleTapOnCheckinPortal();
        return true;
    }
    if (matches(defaults->airportDef())) {
        handleTapOnAirport();
        return true;
    }
    return false;
}

bool QVIsoStateDefault::handleCityExpansionClicked(QVBuildingIsoObject& plot)
{
    auto* expansion = dynamic_cast<QVTownExpansion*>(plot.building());
    // A plot without an expansion model still takes the tap, so it is not forwarded.
    if (!expansion)
        return true;
    // A finished expansion is completed by the tap itself; otherwise the tap opens the expansion's
    // own state.
    if (expansion->isTaskReadyToComplete())
        expansion->completeTask();
    else
        switchToIsoState(makeRef<QVIsoStateTownExpansion>(*expansion));
    return true;
}

bool QVIsoStateDefault::handleTapOnStandardBuilding(QVBuildingIsoObject& building)
{
    // A ready task comes before opening the building: the tap on a house with a finished task
    // completes it, and a later tap with nothing ready opens the housing focus.
    if (QVIsoState::handleTapOnStandardBuilding(building))
        return true;
    QVBuildingModel* model = building.building();
    if (auto* house = dynamic_cast<QVHousingModel*>(model)) {
        switchToIsoState(makeRef<QVIsoStateHousingFocus>(*house));
        return true;
    }
    if (auto* business = dynamic_cast<QVBusinessModel*>(model)) {
        // Businesses go through the town controller, not switchToIsoState(). The tap counts as
        // handled even if there is no town.
        if (QVTownViewController* town = QVTownViewController::townVC())
            town->switchToBusinessFocusState(*business);
        return true;
    }
    return false;
}

bool QVIsoStateDefault::isTrainStationEnabled()
{
    return featureEnabled(gameplayExpression(&QVGameplayDefaultDef::trainEnableExpression));
}

bool QVIsoStateDefault::isCheckinPortalEnabled()
{
    return featureEnabled(gameplayExpression(&QVGameplayDefaultDef::checkinEnableExpression));
}

void QVIsoStateDefault::displayAlert(const std::string& prefix)
{
    // The styled popup with the prefix's texts; its OK button takes it off the menu layer.
    Ref<QVAlertViewConfig> config = QVAlertViewConfig::createForKeyPrefix_replacements(prefix, Value::dictionary());
    config->backgroundColor = clearColor();
    config->hideCloseButton = true;
    pushIsoStateMenu(QVAlertViewVC::create(config));
}

void QVIsoStateDefault::handleTapOnAirport()
{
    // Played before the check, so a locked station sounds the same as an open one.
    playUISound(19);
    if (isTrainStationEnabled()) {
        // The tutorial hears of the tap before the switch, while this state is still current, and
        // only when the station is enabled.
        QVTownTutorialServices::shared()->tutorialHandleTapOnAirport(*this);
        // The travel state starts with the category of available missions, or with a null category
        // when that definition is not valid.
        switchToIsoState(
            makeRef<QVIsoStateTravel>(QVTravelCategoryDef::availableMissions().proxy()->hasValidGameDefinition()
                    ? QVTravelCategoryDef::availableMissions().get()
                    : Ref<QVTravelCategoryDef>()));
    } else {
        displayAlert("trainStationLocked");
    }
}

void QVIsoStateDefault::handleTapOnPostOffice()
{
    // The post office has no screen of its own: the tap is taken and nothing opens.
    LLOG_INFO(LogGroup::Town, "handleTapOnPostOffice not implemented");
}

void QVIsoStateDefault::handleTapOnCheckinPortal()
{
    if (isCheckinPortalEnabled())
        switchToIsoState(makeRef<QVIsoStateCheckIn>());
    else
        displayAlert("checkinPortalLocked");
}

void QVIsoStateDefault::processPendingLevelUpDisplays()
{
    // Levels reached during the intro wait in the queue for the first entry after it:
    // shown now, the board would stand under the intro's overlay, its OK out of reach.
    if (QVTownTutorialServices::shared()->tutorialHoldsLevelUps()) {
        LLOG_DEBUG(LogGroup::Levels, "level-up screens wait for the intro's end");
        return;
    }
    // Each queued level gets its own screen: levels 4 and 5 push two, in the queue's order.
    for (uint32_t level : QVLevelUpQueueServices::shared()->getLevelUpQueueAndReset()) {
        LLOG_DEBUG(LogGroup::Levels, "level-up screen for level index %u", level);
        Ref<LViewController> popup
            = QVHostedScreenServices::shared()->screenFor({ "QVLevelUpViewController", { "closeClicked" },
                [](const std::string&) {
                    // The town is looked up when the button is pressed and nothing is captured, so
                    // the callback does not depend on this state still existing.
                    if (QVTownViewController* town = QVTownViewController::townVC())
                        town->popAllIsoStateMenus();
                },
                Value::dictionary({ { "level", level } }) });
        pushIsoStateMenu(popup);
    }
}
