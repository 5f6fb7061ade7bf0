/*
 * Runs the town's focus states, which put a popup over the live town and turn its answers into
 * state changes. Entering a state pushes a hosted screen by name, with the names of the calls it
 * answers and a dictionary of ids, and those calls come back as strings through screenCalled.
 * Handlers that may switch state first take a reference to themselves, because the switch can drop
 * the last other one. Leaving must undo what entering pushed, including the town's modal menu
 * setting. The two pet states also steer the pet through QVPetFocusGoals and report to analytics
 * how the visit ended.
 */
#include "screens/town/states/QVIsoStateFocus.h"

#include "platform/foundation/LogGroups.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVPetFocusGoals.h"

#include "base/core/LLogMacro.h"
#include "base/core/expression/LXExpression.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetControlDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "view/world/nodes/LGSprite.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The arrow's delay while the game's settings are missing the expression's default.
constexpr float kArrowDelayExpressionDefault = 0.25f;
// The smallest reach of a finger in the delight state, in world points.
constexpr float kMinimumTouchRadius = 2;

// Gives null when the default definition is not valid, so callers must bring their own fallback:
// the arrow delay stays at its constant and the touch radius drops to the minimum.
Ref<QVGameplayDefaultDef> gameplay()
{
    LDefinitionProxy<QVGameplayDefaultDef> proxy = QVGameplayDefaultDef::getDefault();
    return proxy.proxy()->hasValidGameDefinition() ? proxy.get() : nullptr;
}

// A missing pet or pet definition gives an empty Value instead of an error, so an analytics event
// is still sent, just without a name.
Value petDefinitionName(QVPetModel* pet)
{
    Ref<QVPetDef> def = pet ? pet->petDef() : nullptr;
    return def ? Value(def->definitionIdentifier()) : Value();
}

} // namespace

// ---- building focus

QVIsoStateBuildingFocus::QVIsoStateBuildingFocus(QVBuildingModel& building)
    : m_building(building)
{
    setTownHUDViewMaskToHideForState(kQVHUDMaskFocus);
    // Touches this state does not take go on to the default state, which lets a tap elsewhere in
    // the town end the focus.
    setForwardUnhandledTouchToDefaultIsoState(true);
}

void QVIsoStateBuildingFocus::onEnterState()
{
    // Paired with the pop in onExitState. Subclasses call this method before pushing their popup,
    // so the modal setting is already in place when the popup appears.
    pushTownModalMenuState(false);
    QVIsoState::onEnterState();
}

void QVIsoStateBuildingFocus::onExitState()
{
    popTownModalMenuState();
    QVIsoState::onExitState();
}

void QVIsoStateBuildingFocus::screenCalled(const std::string& call, const Value& argument)
{
    // Each branch replaces the current state, which may release the town's reference to this one.
    // The local reference keeps the object alive until the call returns.
    Ref<QVIsoStateBuildingFocus> protect(this);
    if (call == "switchToAddMoneyState")
        switchToAddMoneyState();
    else if (call == "switchToPetBioState")
        switchToPetBioState(dynamic_cast<QVPetModel*>(argument.objectValue().get()));
    else
        switchToDefaultState();
}

// Also the landing place for every call name screenCalled does not know, so an unexpected call
// closes the focus instead of leaving it open.
void QVIsoStateBuildingFocus::switchToDefaultState()
{
    returnToDefaultState();
}

void QVIsoStateBuildingFocus::switchToAddMoneyState()
{
    // The class name in front is needed: a plain call would find this same method and recurse
    // without end.
    QVIsoStateHostingScreen::switchToAddMoneyState();
}

// The pet is null when the popup's argument holds no QVPetModel, since screenCalled gets it by
// dynamic_cast. The null is passed on to the pet book state unchanged.
void QVIsoStateBuildingFocus::switchToPetBioState(QVPetModel* pet)
{
    switchToIsoState(makeRef<QVIsoStatePetBook>(pet));
}

bool QVIsoStateBuildingFocus::tutorialTapThenBase(GestureRecognizer& recognizer)
{
    // The tutorial is asked before the base class so that a tap it takes cannot also close the
    // focus or select something else.
    if (QVTownTutorialServices::shared()->tutorialHandledTap(*this))
        return true;
    return QVIsoState::tapDetected(recognizer);
}

// ---- house and business focus

void QVIsoStateHousingFocus::onEnterState()
{
    QVIsoStateBuildingFocus::onEnterState();
    pushHostedScreen("QVHousingDetailViewController",
        { "switchToDefaultState", "switchToAddMoneyState", "switchToPetBioState" },
        Value::dictionary({ { "building", building().buildingId() } }));
}

void QVIsoStateHousingFocus::onExitState()
{
    // The base class goes first and pops the modal setting; the popup's menus and the hosted
    // screen are then cleared here, because this class pushed them and the base knows nothing of
    // them.
    QVIsoStateBuildingFocus::onExitState();
    popIsoStateMenus();
    releaseHostedScreen();
}

bool QVIsoStateHousingFocus::tapDetected(GestureRecognizer& recognizer)
{
    return tutorialTapThenBase(recognizer);
}

QVBusinessModel& QVIsoStateBusinessFocus::business() const
{
    // The inherited constructor accepts any building, so the type is checked here at each use. The
    // first check comes on entering, when the popup's arguments are built.
    auto* business = dynamic_cast<QVBusinessModel*>(&building());
    QV_ASSERT(business, "Unexpected class type");
    return *business;
}

void QVIsoStateBusinessFocus::onEnterState()
{
    QVIsoStateBuildingFocus::onEnterState();
    pushHostedScreen("QVBusinessDetailViewController",
        { "switchToDefaultState", "switchToAddMoneyState", "switchToPetBioState", "changeOwnerClicked" },
        Value::dictionary({ { "building", business().buildingId() } }));
}

void QVIsoStateBusinessFocus::onExitState()
{
    QVIsoStateBuildingFocus::onExitState();
    popIsoStateMenus();
    releaseHostedScreen();
}

bool QVIsoStateBusinessFocus::tapDetected(GestureRecognizer& recognizer)
{
    return tutorialTapThenBase(recognizer);
}

void QVIsoStateBusinessFocus::screenCalled(const std::string& call, const Value& argument)
{
    // Caught before the base class sees it, because the base treats an unknown name as a request
    // to go back to the default state. The base takes its own protecting reference for the other
    // calls.
    if (call == "changeOwnerClicked") {
        Ref<QVIsoStateBusinessFocus> protect(this);
        changeOwnerClicked();
        return;
    }
    QVIsoStateBuildingFocus::screenCalled(call, argument);
}

void QVIsoStateBusinessFocus::changeOwnerClicked()
{
    switchToIsoState(makeRef<QVIsoStateAssignBusinessOwner>(business()));
}

// ---- owner picker

QVIsoStateAssignBusinessOwner::QVIsoStateAssignBusinessOwner(QVBusinessModel& business)
    : m_business(business)
{
    setTownHUDViewMaskToHideForState(kQVHUDMaskFocus);
    setForwardUnhandledTouchToDefaultIsoState(true);
}

void QVIsoStateAssignBusinessOwner::onEnterState()
{
    QVIsoState::onEnterState();
    pushTownModalMenuState(false);
    pushHostedScreen("QVAssignBusinessOwnerViewController", { "setNewBusinessOwner" },
        Value::dictionary({ { "building", m_business->buildingId() } }));
}

void QVIsoStateAssignBusinessOwner::onExitState()
{
    // Undoes onEnterState in reverse: the screen and its menus first, then the modal setting, then
    // the base state.
    releaseHostedScreen();
    popIsoStateMenus();
    popTownModalMenuState();
    QVIsoState::onExitState();
}

bool QVIsoStateAssignBusinessOwner::tapDetected(GestureRecognizer& recognizer)
{
    if (QVTownTutorialServices::shared()->tutorialHandledTap(*this))
        return true;
    return QVIsoState::tapDetected(recognizer);
}

// The picker has one valid answer, a pet under "setNewBusinessOwner". Another name, or an argument
// that is not a pet, is logged and the picker stays open.
void QVIsoStateAssignBusinessOwner::screenCalled(const std::string& call, const Value& argument)
{
    auto* pet = dynamic_cast<QVPetModel*>(argument.objectValue().get());
    if (call != "setNewBusinessOwner" || !pet) {
        LLOG_ERROR(LogGroup::Town, "The owner picker chose no pet (%@)", call);
        return;
    }
    Ref<QVIsoStateAssignBusinessOwner> protect(this);
    setNewBusinessOwner(*pet);
}

void QVIsoStateAssignBusinessOwner::setNewBusinessOwner(QVPetModel& pet)
{
    // The local reference keeps the business valid for the focus state made below, whatever
    // becomes of m_business during the calls in between.
    Ref<QVBusinessModel> business = m_business;
    business->assignOwner(Ref<QVPetModel>(pet));
    // Asked after the owner is assigned, so the tutorial already sees the new owner. True sends
    // the player to the default state, false back to the business's popup.
    if (QVTownTutorialServices::shared()->tutorialSetNewBusinessOwner(*this))
        returnToDefaultState();
    else
        switchToIsoState(makeRef<QVIsoStateBusinessFocus>(*business));
}

// ---- expansion plot

QVIsoStateTownExpansion::QVIsoStateTownExpansion(QVTownExpansion& expansion)
    : m_expansion(expansion)
{
    setTownHUDViewMaskToHideForState(kQVHUDMaskFocus);
    setForwardUnhandledTouchToDefaultIsoState(true);
}

void QVIsoStateTownExpansion::onEnterState()
{
    QVIsoState::onEnterState();
    const Value arguments = Value::dictionary({ { "building", m_expansion->buildingId() } });
    // The order of the tests matters: a running task wins over everything else, so a plot being
    // cleared shows its progress even if it could also be upgraded. Without a task, a visible plot
    // gets the purchase popup when canUpgrade is true and the locked popup when it is false.
    if (m_expansion->activeTask()) {
        // Being cleared: the clearing's progress, with the town's modal background off.
        pushTownModalMenuState(false);
        // Only this branch pushes the modal setting, so the fact is recorded for onExitState.
        m_didPushModalMenuState = true;
        pushHostedScreen("QVExpansionDetailViewController",
            { "closeClicked", "switchToDefaultState", "switchToAddMoneyState" }, arguments);
    } else if (m_expansion->visibleExpansion() && m_expansion->canUpgrade()) {
        pushHostedScreen("QVExpansionConfirmVC", { "popAllMenusAndSetDefaultState" }, arguments);
    } else if (m_expansion->visibleExpansion()) {
        pushHostedScreen("QVExpansionLockedVC", { "popAllMenusAndSetDefaultState" }, arguments);
    } else {
        // A plot with neither a task nor a visible expansion has nothing to show, so the state
        // ends without having pushed a popup.
        returnToDefaultState();
    }
}

void QVIsoStateTownExpansion::onExitState()
{
    // The flag decides, not activeTask, because the task may have finished while the popup was
    // open. Clearing it keeps a second exit from popping a setting that belongs to another state.
    if (m_didPushModalMenuState) {
        popTownModalMenuState();
        m_didPushModalMenuState = false;
    }
    releaseHostedScreen();
    popIsoStateMenus();
    QVIsoState::onExitState();
}

// "closeClicked" and names not listed here both end in the default state; only the money and
// popup-clearing calls take another way out.
void QVIsoStateTownExpansion::screenCalled(const std::string& call, const Value&)
{
    Ref<QVIsoStateTownExpansion> protect(this);
    if (call == "switchToAddMoneyState") {
        switchToAddMoneyState();
    } else if (call == "popAllMenusAndSetDefaultState") {
        // The purchase and locked popups leave through the screens' own way out.
        if (QVTownScreenProtocol* town = townVC())
            town->clearMenusAndSetDefaultState();
    } else if (call == "closeClicked") {
        closeClicked();
    } else {
        switchToDefaultState();
    }
}

void QVIsoStateTownExpansion::closeClicked()
{
    returnToDefaultState();
}

void QVIsoStateTownExpansion::switchToDefaultState()
{
    returnToDefaultState();
}

void QVIsoStateTownExpansion::switchToAddMoneyState()
{
    // Qualified for the same reason as in the building focus: an unqualified call would recurse.
    QVIsoStateHostingScreen::switchToAddMoneyState();
}

// ---- pet delight

QVIsoStatePetDelight::QVIsoStatePetDelight(QVPetIsoObject& pet)
    : m_petIsoObject(pet)
    , m_pet(pet.pet())
{
    // Forwarding of unhandled touches is not switched on here, unlike in the other focus states,
    // so a stray tap does not end the player's search for a target.
    setTownHUDViewMaskToHideForState(kQVHUDMaskFocus);
    if (m_pet) {
        // Observing starts at construction, not on entering, and is limited to this pet's
        // notifications. Without a pet there is nothing to observe and the flag stays false.
        NotificationCenter::defaultCenter().addObserver_selector_name_object(*this,
            &QVIsoStatePetDelight::currentDelightTargetChanged, QVPetModel::kCurrentDelightTargetKey, m_pet.get());
        m_isObservingPet = true;
    }
}

QVIsoStatePetDelight::~QVIsoStatePetDelight()
{
    // Covers a state that was built but never entered, whose onExitState never ran. After a normal
    // exit this does nothing.
    deregisterAsPetObserver();
}

void QVIsoStatePetDelight::onEnterState()
{
    QVIsoState::onEnterState();
    pushTownModalMenuState(false);
    // A pet without a node is reported to the popup with width and height 0.
    CGSize size = CGSizeZero;
    if (LGSprite* node = m_petIsoObject->node())
        size = node->boundingBox().size;
    Ref<QVPetDef> def = m_pet ? m_pet->petDef() : nullptr;
    pushHostedScreen("QVPetDelightViewController", { "closeClicked", "switchToPetBioState" },
        Value::dictionary({ { "pet", def ? def->definitionIdentifier() : std::string() },
            { "petId", m_pet ? Value(m_pet->petId()) : Value() }, { "petWidth", double(size.width) },
            { "petHeight", double(size.height) } }));
    // The pet stands still while the player looks for what it wants.
    QVPetFocusGoals::holdForChoice(*m_petIsoObject);

    // The constant of 1 second stands when there are no valid settings, the expression text is
    // empty or no expression can be made from it. Otherwise the expression is evaluated, with 0.25
    // as its own default. A result of 3 shows the arrow after three seconds, and a negative result
    // never shows it.
    m_delightArrowDelayTime = kDefaultArrowDelaySeconds;
    Ref<QVGameplayDefaultDef> settings = gameplay();
    const std::string expressionText = settings ? settings->petDelightArrowDelayExpression() : std::string();
    if (!expressionText.empty()) {
        if (Ref<LXExpression> expression = LXExpression::expressionWithExpressionString(expressionText)) {
            // Lets the expression read the local player's data under the key "player", so the
            // delay can depend on progress in the game.
            Value source = Value::dictionary({ { "player", Value(Ref<Object>(QVPlayerModel::localPlayer())) } });
            m_delightArrowDelayTime
                = expression->floatValueWithDefault_dataSource(kArrowDelayExpressionDefault, LXDataSource(source));
        }
    }
    // The event for entering carries no value; leaving through the popup later sends "close" or
    // "petbook" under the same action.
    sendAnalytic(Value());
}

void QVIsoStatePetDelight::onExitState()
{
    // The target is moved out of the member before its arrow is hidden, so the state no longer
    // holds it for the rest of the exit.
    if (Ref<QVIsoObject> target = std::move(m_delightTarget))
        target->hideArrow();
    // Done before the popup is taken down, so a change of the pet's wish during the teardown
    // cannot ask for the default state a second time.
    deregisterAsPetObserver();
    releaseHostedScreen();
    popIsoStateMenus();
    popTownModalMenuState();
    QVIsoState::onExitState();
}

void QVIsoStatePetDelight::update(float seconds)
{
    QVIsoState::update(seconds);
    m_timeInState += seconds;
    // A negative delay means no arrow at all. With a delay of 1, a total of 0.98 seconds still
    // returns here, and the next step of 0.03 brings it to 1.01 and lets the arrow through.
    if (m_delightArrowDelayTime < 0 || m_timeInState < m_delightArrowDelayTime)
        return;
    // The search is repeated on each update until something matches, so a target that appears late
    // is still found. Once found it is kept, even if a nearer one turns up.
    if (!m_delightTarget)
        m_delightTarget = Ref<QVIsoObject>(nearestDelightTarget());
    if (m_delightTarget)
        m_delightTarget->attachArrow();
}

// Compares squared distances between rounded grid positions, which gives the same order as true
// distances without a square root. With the pet at (10.4, 10), an object at (13.2, 14) gives 3 and
// 4, so 25, and beats one at (10, 16) with 36. Null means that the pet has no wish or that nothing
// in the world matches it.
QVIsoObject* QVIsoStatePetDelight::nearestDelightTarget()
{
    const Object* wish = m_pet ? m_pet->currentDelightTarget().get() : nullptr;
    if (!wish)
        return nullptr;
    const CGPoint from = m_petIsoObject->gridLocation();
    QVIsoObject* nearest = nullptr;
    long long best = 0;
    // Ties go to the object met first in the world's order.
    for (const Ref<LGObject>& object : objectsInWorld_excFlags(0, 0)) {
        auto* candidate = dynamic_cast<QVIsoObject*>(object.get());
        // The pet is never shown itself.
        if (!candidate || candidate == m_petIsoObject.get())
            continue;
        if (!QVPetModel::sameDelightTarget(candidate->getDelightTargetDef().get(), wish))
            continue;
        const long long dx = std::lround(candidate->gridLocation().x) - std::lround(from.x);
        const long long dy = std::lround(candidate->gridLocation().y) - std::lround(from.y);
        const long long distance = dx * dx + dy * dy;
        // The test for no nearest object lets the first match in whatever its distance, since best
        // starts at 0 and no distance could be below that.
        if (!nearest || distance < best) {
            nearest = candidate;
            best = distance;
        }
    }
    return nearest;
}

// Searches a square around the touch for an object the pet wants before falling back to the base
// class's choice. This makes a small target easier to hit than a larger object beside it.
QVIsoObject* QVIsoStatePetDelight::isoObjectForLastTouchPt()
{
    LGWorld* w = world();
    const Object* wish = m_pet ? m_pet->currentDelightTarget().get() : nullptr;
    if (w && wish) {
        Ref<QVGameplayDefaultDef> settings = gameplay();
        QVIsoViewController* controller = isoVC();
        const float zoom = controller ? controller->worldZoomScale() : 1;
        // The setting is in screen pixels, so dividing by the zoom keeps the finger's reach
        // constant on screen: 40 pixels are 20 world points at zoom 2 and 80 at zoom 0.5. A
        // missing controller or a zoom that is not positive counts as 1, and missing settings give
        // 0, which the next line raises to the minimum of 2.
        float radius = settings ? float(settings->delightTouchRadiusPixels()) / (zoom > 0 ? zoom : 1) : 0;
        radius = std::max(radius, kMinimumTouchRadius);
        const CGPoint at = lastTouchWorldPoint();
        // The touch is the centre of the square: at (100, 50) with radius 20 it covers x from 80
        // to 120 and y from 30 to 70.
        const CGRect reach = CGRectMake(at.x - radius, at.y - radius, 2 * radius, 2 * radius);
        // The first match in the world's order is returned, not the nearest. Objects flagged
        // kQVCollisionRoad are left out of the query.
        for (const Ref<LGObject>& object : w->objectsInRect_incFlags_excFlags(reach, 0, kQVCollisionRoad)) {
            auto* candidate = dynamic_cast<QVIsoObject*>(object.get());
            if (candidate && QVPetModel::sameDelightTarget(candidate->getDelightTargetDef().get(), wish))
                return candidate;
        }
    }
    // Reached without a world, without a wish, or with no wanted object in reach.
    return QVIsoState::isoObjectForLastTouchPt();
}

// Takes whichever building was tapped, without comparing it to the pet's wish; the building
// becomes the pet's destination and the state ends.
bool QVIsoStatePetDelight::handleTapOnStandardBuilding(QVBuildingIsoObject& building)
{
    Ref<QVIsoStatePetDelight> protect(this);
    // Must come before the new destination is set, because restoreColor finds the building to
    // reset by reading the current destination. Called afterwards, it would wipe the highlight
    // just given.
    restoreColor();
    building.setColor(QVColorDefaultDef::cc3Color("isoGoodHighlightColor"));
    QVPetFocusGoals::setDelightDestination(*m_petIsoObject, building);
    returnToDefaultState();
    return true;
}

bool QVIsoStatePetDelight::handleTapOnPet(QVPetIsoObject& pet)
{
    Ref<QVIsoStatePetDelight> protect(this);
    restoreColor();
    // A tap on the pet itself is taken but leads nowhere, so the popup stays open. Another pet
    // becomes the destination and ends the state.
    if (&pet != m_petIsoObject.get()) {
        QVPetFocusGoals::setDelightDestination(*m_petIsoObject, pet);
        returnToDefaultState();
    }
    return true;
}

void QVIsoStatePetDelight::screenCalled(const std::string& call, const Value&)
{
    Ref<QVIsoStatePetDelight> protect(this);
    if (call == "switchToPetBioState")
        switchToPetBioState();
    else
        closeClicked();
}

// sendAnalytic still reads members after the switch, so the caller must hold a reference to this
// state, as screenCalled does. The root goal is reset first because onEnterState put the pet on
// hold and no destination was chosen.
void QVIsoStatePetDelight::closeClicked()
{
    QVPetFocusGoals::resetRootGoal(*m_petIsoObject);
    returnToDefaultState();
    sendAnalytic("close");
}

void QVIsoStatePetDelight::switchToPetBioState()
{
    QVPetFocusGoals::resetRootGoal(*m_petIsoObject);
    switchToIsoState(makeRef<QVIsoStatePetBook>(m_pet.get()));
    sendAnalytic("petbook");
}

QVAIGoal* QVIsoStatePetDelight::getDelightGoal() const
{
    return QVPetFocusGoals::delightGoal(*m_petIsoObject);
}

// Does nothing when the destination is a pet or there is none, as the cast then gives null. The
// building is set to white, which in cocos2d means no tint; an earlier colour is not remembered.
void QVIsoStatePetDelight::restoreColor()
{
    if (auto* building = dynamic_cast<QVBuildingIsoObject*>(QVPetFocusGoals::delightDestination(*m_petIsoObject)))
        building->setColor(ccWHITE);
}

void QVIsoStatePetDelight::sendAnalytic(const Value& value)
{
    // Read from the pet's goals at the moment of sending, so the status reflects what the pet is
    // doing then. An empty identifier is sent as an empty Value.
    const std::string emote = QVPetFocusGoals::delightEmoteIdentifier(*m_petIsoObject);
    QVAnalyticsManager::getInstance()->addEvent_action_name_value_status(
        "Pet", "Emote", petDefinitionName(m_pet.get()), value, emote.empty() ? Value() : Value(emote));
}

void QVIsoStatePetDelight::deregisterAsPetObserver()
{
    // Makes repeated calls harmless: the exit, the destructor and the notification handler all
    // come through here, and only the first one removes the observer.
    if (!m_isObservingPet)
        return;
    m_isObservingPet = false;
    NotificationCenter::defaultCenter().removeObserver_name_object(
        *this, QVPetModel::kCurrentDelightTargetKey, m_pet.get());
}

void QVIsoStatePetDelight::currentDelightTargetChanged(Notification&)
{
    // A change from one wish to another leaves the state running; only a wish that is gone ends
    // it.
    if (!m_pet || m_pet->currentDelightTarget())
        return;
    // The pet wants nothing any more (its wish came true, failed or was dropped).
    Ref<QVIsoStatePetDelight> protect(this);
    // Stops further notifications before the switch, so that the return to the default state is
    // asked for once.
    deregisterAsPetObserver();
    returnToDefaultState();
}

// ---- pet control

QVIsoStatePetControl::QVIsoStatePetControl(QVPetIsoObject& pet)
    : m_petIso(pet)
{
    setTownHUDViewMaskToHideForState(kQVHUDMaskFocus);
    setForwardUnhandledTouchToDefaultIsoState(true);
}

void QVIsoStatePetControl::onEnterState()
{
    QVIsoState::onEnterState();
    QVPetModel* pet = m_petIso->pet();
    Ref<QVPetDef> def = pet ? pet->petDef() : nullptr;
    // The popup is made, modal menus go off, then it is pushed.
    Value arguments = Value::dictionary({ { "pet", def ? def->definitionIdentifier() : std::string() },
        { "petId", pet ? Value(pet->petId()) : Value() } });
    pushTownModalMenuState(false);
    pushHostedScreen(
        "QVPetDetailViewController", { "switchToPetBioState", "handleControlRequest" }, std::move(arguments));
    // Started last, once the popup is up, and matched by endControlWhenInteractionComplete in
    // onExitState.
    QVPetFocusGoals::startControl(*m_petIso);
}

void QVIsoStatePetControl::onExitState()
{
    // Only switchToPetBioState sets the flag, and it has sent "petbook" by then. Every other way
    // out is logged here as "close", so a visit reports one ending and not two.
    if (!m_interactionOptionSelected)
        submitPetTapAnalytic("close");
    QVPetFocusGoals::endControlWhenInteractionComplete(*m_petIso);
    releaseHostedScreen();
    popIsoStateMenus();
    popTownModalMenuState();
    QVIsoState::onExitState();
}

bool QVIsoStatePetControl::handleTapOnPet(QVPetIsoObject& pet)
{
    // False for another pet leaves that tap unhandled, and the forwarding set in the constructor
    // then passes it to the default state.
    return &pet == m_petIso.get();
}

void QVIsoStatePetControl::screenCalled(const std::string& call, const Value& argument)
{
    Ref<QVIsoStatePetControl> protect(this);
    // The pet book is the only other call the popup was given, so any name but
    // "handleControlRequest" opens it.
    if (call != "handleControlRequest") {
        switchToPetBioState();
        return;
    }
    // Only an entry of the pet defaults' control list is taken.
    LDefinitionProxy<QVPetDefaultDef> defaults = QVPetDefaultDef::getDefault();
    // Checked before the list is read through the proxy. Without valid defaults the request is
    // dropped and the menu stays open.
    if (!defaults.proxy()->hasValidGameDefinition())
        return;
    for (const LDefinitionProxy<QVPetControlDef>& control : defaults->petControls()) {
        // The popup sends an identifier, not a definition, so it is looked up here. An identifier
        // not in the list, or one whose definition is not valid, matches nothing and the request
        // is ignored.
        if (control.definitionIdentifier() == argument.stringValue() && control.proxy()->hasValidGameDefinition()) {
            handleControlRequest(*control.get());
            return;
        }
    }
}

void QVIsoStatePetControl::handleControlRequest(const QVPetControlDef& control)
{
    QVPetFocusGoals::requestControl(*m_petIso, control);
}

void QVIsoStatePetControl::switchToPetBioState()
{
    // Set before the switch, because onExitState reads it while this state is being left and would
    // otherwise also log a "close".
    m_interactionOptionSelected = true;
    submitPetTapAnalytic("petbook");
    switchToIsoState(makeRef<QVIsoStatePetBook>(m_petIso->pet()));
}

void QVIsoStatePetControl::submitPetTapAnalytic(const std::string& value)
{
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        "Pet", "Tap", petDefinitionName(m_petIso->pet()), Value(value));
}
