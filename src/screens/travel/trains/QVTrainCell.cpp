/*
 * Turns the state of one train track, or of the next track for sale, into a row with two texts, a
 * button and a pet's head. A state object works out its state from the game models, packs texts
 * and button into an update info and hands it to the cell, which is the state's delegate. A full
 * info replaces the button and head, while an incremental one changes the texts and leaves both
 * alone. Installing a state draws the row at once, so the cell's one-time setup has to come first,
 * or the labels and track node miss that first drawing. After that, ticks keep a running trip's
 * countdown current, and button taps go on to the cell's own weakly held delegate.
 */
#include "screens/travel/trains/QVTrainCell.h"

#include "screens/travel/trains/QVTravelScreenSupport.h"

#include "base/network/resources/LImageCache.h"
#include "base/network/resources/LResourceCache.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTrainModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "view/uilib/LFrame.h"

#include <algorithm>

using namespace platform;
using QVTravelScreens::rgb;

namespace {

// The label width is derived from this x: 303 - 4 - 109 = 190 points. Moving the button therefore
// resizes both texts as well.
constexpr Rect kCycleViewFrame = Rect::make(303, 11, 70, 22);
// In the cycle view's own coordinates, hence the zero origin; its size matches the cycle view's 70
// by 22, so the button fills it.
constexpr Rect kButtonFrame = Rect::make(0, 0, 70, 22);
// Ends at x = 104, which leaves 5 points before the labels start at 109.
constexpr Rect kPetHeadFrame = Rect::make(72, 6, 32, 32);
// From the labels' left edge to 4 points short of the button.
constexpr float kLabelWidth = kCycleViewFrame.origin.x - 4 - 109;

// The translucent rounded board behind the two texts, drawn once per variant.
Ref<Image> renderLabelBackdrop(Size size)
{
    // Not opaque, so the corners outside the rounded path stay transparent and the row shows
    // through them.
    beginImageContextWithOptions(size, false, 0);
    if (GraphicsContext* context = currentGraphicsContext()) {
        Ref<Path> path = Path::path();
        path->addRoundedRect(Rect { {}, size }, 8);
        context->setFillColor(Color { 0, 0, 0, 140.0f / 255 });
        context->addPath(*path);
        context->fillPath();
    }
    Ref<Image> image = imageFromCurrentImageContext();
    // Closes the context opened above, even when no drawing took place; the image has to be taken
    // before this.
    endImageContext();
    return image;
}

Ref<QVTaskModel> travelTask(const QVPetModel& pet)
{
    return pet.activeTravelTask();
}

// Null when the task names no speed boost object or there is no shared store. The button then
// keeps its text from the string table in place of a price.
Ref<LStoreObject> hurryStoreObject(const QVTaskModel& task)
{
    std::optional<std::string> id = task.speedBoostStoreObjectId();
    Ref<LStore> store = LStore::sharedStore();
    return id && store ? store->storeObjectForIdentifier(*id) : Ref<LStoreObject>();
}

} // namespace

// ---- update info

Ref<QVTrainCellUpdateInfo> QVTrainCellUpdateInfo::create(bool incremental)
{
    return makeRef<QVTrainCellUpdateInfo>(incremental);
}

// An incremental info has no cycle view. The cell leaves its current button in place for such an
// info, so a new view would have nowhere to go.
QVTrainCellUpdateInfo::QVTrainCellUpdateInfo(bool incremental)
    : m_incremental(incremental)
{
    if (!incremental)
        cycleView = makeRef<QVCycleView>(kCycleViewFrame);
}

// Size 0 gives 190 points and size 1 gives 250. Other sizes are ignored, and an incremental info
// keeps its width value untouched.
void QVTrainCellUpdateInfo::setLabelSize(int32_t size)
{
    if (m_incremental || (size != 0 && size != 1))
        return;
    labelBackgroundWidth = size == 0 ? 190 : 250;
}

// For an incremental info the button is still created, so callers can go on using the result, but
// it joins no view and whatever is set on it stays unseen. When called more than once, `button`
// holds the last one added.
Ref<QVButtonFrame> QVTrainCellUpdateInfo::addButtonFrame(int32_t seconds)
{
    Ref<QVButtonFrame> frame = makeRef<QVButtonFrame>(kButtonFrame);
    frame->oneTimeInit();
    frame->setupAsTrainCellButton();
    frame->isShadowed = false;
    frame->setCornerRadius(3);
    if (cycleView)
        cycleView->addCycleEntry_timing(*frame, seconds);
    button = frame;
    return frame;
}

// Looks up three strings under one stem: "train.unlockTrack" reads "train.unlockTrack.top",
// ".button" and ".bottom". The replacements are applied during the lookup, so they must be
// complete before the call. The button is returned so that the caller can colour it or turn it
// into a cost button.
Ref<QVButtonFrame> QVTrainCellUpdateInfo::setForSimpleStringKey_replacements(
    const std::string& key, const Value& replacements)
{
    Ref<QVButtonFrame> frame = addButtonFrame();
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    topString = strings->stringForKey_dataSource(key + ".top", replacements);
    frame->setText(strings->stringForKey_dataSource(key + ".button", replacements));
    bottomString = strings->stringForKey_dataSource(key + ".bottom", replacements);
    return frame;
}

Ref<QVButtonFrame> QVTrainCellUpdateInfo::setForSimpleStringKey(const std::string& key)
{
    return setForSimpleStringKey_replacements(key, QVTrainCellBaseState::defaultReplacements());
}

// ---- base state

int32_t QVTrainCellBaseState::currentState() const
{
    QV_ASSERT(false, "Subclass must implement.");
    return QVTrackStateUndefined;
}

void QVTrainCellBaseState::updateCellVisuals()
{
    QV_ASSERT(false, "Subclass must implement.");
}

// A new non-null delegate gets a full update straight away, which is how a freshly installed state
// first appears. Setting the same delegate again redraws nothing, and null just detaches. The
// pointer is stored before the update because sendToCell goes through it.
void QVTrainCellBaseState::setDelegate(QVTrainCellBaseStateDelegate* delegate)
{
    bool changed = delegate != m_delegate;
    m_delegate = delegate;
    if (changed && delegate)
        updateCellVisuals();
}

// The starting set for string lookups; callers add their own keys, such as "time" or "level", to
// the returned value.
Value QVTrainCellBaseState::defaultReplacements()
{
    return Value::dictionary({ { "newline", "\n" } });
}

// The end caps, hills and rails are the same for each background; the main sprite is what the
// caller chooses.
Ref<QVTrackBackgroundConfig> QVTrainCellBaseState::backgroundConfigWithSprite(const std::string& backgroundSprite)
{
    Ref<QVTrackBackgroundConfig> config = makeRef<QVTrackBackgroundConfig>();
    config->backgroundSpriteName = backgroundSprite;
    config->endCapFrontSpriteName = "Trains_TunnelPiece";
    config->endCapBackSpriteName = "Trains_TunnelPiece2";
    Ref<LResourceCache> cache = LResourceCache::sharedCache();
    // Looks the file up under the image asset path plus its name. Without a resource cache the
    // texture stays unset.
    auto cached = [&](const char* file) -> std::optional<std::string> {
        std::string name = stringWithFormat("%@%s", UIImage::imageAssetPath(), file);
        return cache ? cache->pathForCachedResource(name) : std::optional<std::string>();
    };
    config->hillsTexture = cached("Trains_RollingHillsTile.png");
    config->tracksTexture = cached("Trains_TrackTile.png");
    return config;
}

Ref<QVTrackBackgroundConfig> QVTrainCellBaseState::engineNodeBackgroundConfig() const
{
    return backgroundConfigWithSprite("Trains_Tunnel");
}

// The default is a track without a train; a state that has one to show overrides this.
Ref<QVTrainNodeConfig> QVTrainCellBaseState::config() const
{
    Ref<QVTrainNodeConfig> config = makeRef<QVTrainNodeConfig>();
    config->setTrainType(QVTrainNodeConfig::None);
    return config;
}

// Without a delegate the info is dropped, so a detached state can still be ticked or updated.
void QVTrainCellBaseState::sendToCell(QVTrainCellUpdateInfo& info) const
{
    if (m_delegate)
        m_delegate->update(info);
}

// ---- a track of the station

Ref<QVMissionTrainCellState> QVMissionTrainCellState::initWithTrack(Ref<QVTrackModel> track)
{
    Ref<QVMissionTrainCellState> state = makeRef<QVMissionTrainCellState>();
    state->m_trackModel = std::move(track);
    return state;
}

// Null as soon as one link is missing: no track, no train on it, or no pet aboard.
Ref<QVPetModel> QVMissionTrainCellState::passenger() const
{
    Ref<QVTrainModel> train = m_trackModel ? m_trackModel->train() : nullptr;
    return train ? train->passenger() : nullptr;
}

Ref<QVPetCourierMission> QVMissionTrainCellState::getMission() const
{
    Ref<QVPetModel> pet = passenger();
    return pet ? pet->courierMission() : nullptr;
}

// Read afresh from the models on each call, with nothing remembered, so a change in the model
// shows at the next tick or update. The checks run from the outside in: no train, then a train
// without a passenger, then a trip that is either under way or ready to complete.
int32_t QVMissionTrainCellState::currentState() const
{
    QV_ASSERT(m_trackModel, "Node must have a train track!");
    Ref<QVTrainModel> train = m_trackModel->train();
    if (!train)
        return QVTrackStateNoTrain;
    Ref<QVPetModel> pet = train->passenger();
    if (!pet)
        return QVTrackStateIdleTrain;
    Ref<QVTaskModel> task = travelTask(*pet);
    // A pet aboard must have a travel task, since the next line uses it without another check.
    QV_ASSERT(task, "How is this pet on a train without a travel task?!");
    return task->readyForCompletion() ? QVTrackStateMissionComplete : QVTrackStateMissionInProgress;
}

// Builds the info for a trip that is running or finished, and returns null for other states, which
// is why ticking an empty or idle track sends nothing. A finished trip gets a full info even when
// an incremental one was asked for, because its button and colour have to change.
Ref<QVTrainCellUpdateInfo> QVMissionTrainCellState::updateActiveMission_incremental(
    int32_t state, bool incremental) const
{
    Ref<QVPetModel> pet = passenger();
    if (state == QVTrackStateMissionComplete) {
        Ref<QVTrainCellUpdateInfo> info = QVTrainCellUpdateInfo::create(false);
        info->focusPet = pet;
        // The cell checks this flag before it ticks the state. Without it, each later tick would
        // build another full info and replace the button again. The cast is needed because this
        // method is const.
        const_cast<QVMissionTrainCellState*>(this)->setPreventFurtherUpdates(true);
        info->setLabelSize(0);
        Ref<QVButtonFrame> button = info->setForSimpleStringKey("train.mission.complete");
        button->setFrameBackgroundColor(rgb(188, 99, 255));
        return info;
    }
    if (state != QVTrackStateMissionInProgress)
        return nullptr;
    Ref<QVTrainCellUpdateInfo> info = QVTrainCellUpdateInfo::create(incremental);
    info->focusPet = pet;
    Value replacements = defaultReplacements();
    Ref<QVPetCourierMission> mission = getMission();
    Ref<QVCourierMissionDef> missionDef = mission ? mission->missionDef() : nullptr;
    // The countdown's text may break its line; the row shows it on one.
    std::string time = pet ? pet->remainingTaskTimeDisplayString().value_or("") : std::string();
    // Done before the text goes into the replacements: a countdown of "2h\n5m" would appear as "2h
    // 5m".
    std::replace(time.begin(), time.end(), '\n', ' ');
    replacements.set("time", time);
    replacements.set("destination", missionDef ? missionDef->destinationName() : std::string());
    Ref<QVButtonFrame> button = info->setForSimpleStringKey_replacements("train.mission.inProgress", replacements);
    // Price and badge belong to the button, and an incremental info's button is not displayed, so
    // this work is left out on ticks.
    if (!incremental) {
        Ref<QVTaskModel> task = pet ? travelTask(*pet) : nullptr;
        Ref<LStoreObject> hurry = task ? hurryStoreObject(*task) : nullptr;
        if (hurry)
            if (Ref<LStoreAmount> price = hurry->price())
                button->setupAsCostButton(*price);
        // The badge straddles the button's top edge at its right-hand corner, as on the detail panels.
        button->setupBadge_badgeText("hurry", LStringTable::sharedStrings()->stringForKey("global.button.hurry"));
        // Comes after the price so that the free text is the last one set. The answer comes from
        // the cell's own delegate, so that delegate must be in place before the state is installed
        // for the first drawing to show it.
        if (delegate() && delegate()->shouldHurryActiveTaskForFree())
            button->setText(LStringTable::sharedStrings()->stringForKey("tutorial.hurry.button.free"));
    }
    return info;
}

// Usually sends new texts alone, but the first tick after the trip ends sends the full completion
// info and so swaps the button.
void QVMissionTrainCellState::tick()
{
    if (Ref<QVTrainCellUpdateInfo> info = updateActiveMission_incremental(currentState(), true))
        sendToCell(*info);
}

void QVMissionTrainCellState::updateCellVisuals()
{
    int32_t state = currentState();
    Ref<QVTrainCellUpdateInfo> info;
    switch (state) {
    case QVTrackStateNoTrain: {
        info = QVTrainCellUpdateInfo::create(false);
        info->setLabelSize(0);
        info->setForSimpleStringKey("train.canPurchaseTrain")->setFrameBackgroundColor(rgb(105, 189, 69));
        break;
    }
    case QVTrackStateIdleTrain: {
        info = QVTrainCellUpdateInfo::create(false);
        info->setLabelSize(0);
        info->setForSimpleStringKey("train.mission.canStart")->setFrameBackgroundColor(rgb(0, 152, 218));
        break;
    }
    case QVTrackStateMissionInProgress:
        // Not null here, because the helper is given the same state value this switch is on and
        // does not read it again.
        info = updateActiveMission_incremental(state, false);
        info->setLabelSize(1);
        break;
    case QVTrackStateMissionComplete:
        info = updateActiveMission_incremental(state, false);
        break;
    default:
        return;
    }
    // On a track with no train or an idle one, passenger() is null too, so those rows stay without
    // a pet's head.
    if (!info->focusPet)
        info->focusPet = passenger();
    sendToCell(*info);
}

Ref<QVTrainNodeConfig> QVMissionTrainCellState::config() const
{
    Ref<QVTrainNodeConfig> config = makeRef<QVTrainNodeConfig>();
    int32_t state = currentState();
    Ref<QVTrainModel> train = m_trackModel->train();
    switch (state) {
    // A finished trip keeps the mission setup, so the train is not taken off the track before the
    // player completes it.
    case QVTrackStateMissionInProgress:
    case QVTrackStateMissionComplete: {
        config->setTrainType(QVTrainNodeConfig::Mission);
        // The state was derived from this train, so it exists in this case. A definition that does
        // not resolve is passed on as null.
        config->setTrainDef(train->trainDef().hasValidGameDefinition() ? train->trainDef().get() : Ref<QVTrainDef>());
        Ref<QVPetCourierMission> mission = getMission();
        config->setTotalTravelTime(mission ? mission->taskBuildTime() : 0);
        break;
    }
    case QVTrackStateIdleTrain:
        config->setTrainType(QVTrainNodeConfig::Idle);
        config->setTrainDef(train->trainDef().hasValidGameDefinition() ? train->trainDef().get() : Ref<QVTrainDef>());
        break;
    default:
        config->setTrainType(QVTrainNodeConfig::None);
        break;
    }
    return config;
}

// Zero unless a trip is running or finished, and also zero when the passenger has no courier
// mission.
double QVMissionTrainCellState::currentPercentage() const
{
    int32_t state = currentState();
    if (state != QVTrackStateMissionInProgress && state != QVTrackStateMissionComplete)
        return 0;
    Ref<QVPetCourierMission> mission = getMission();
    return mission ? mission->completionPercentage() : 0;
}

// ---- the next track

Ref<QVBuyTrackTrainCellState> QVBuyTrackTrainCellState::initWithStoreItem(Ref<LStoreItem> item)
{
    Ref<QVBuyTrackTrainCellState> state = makeRef<QVBuyTrackTrainCellState>();
    state->m_storeItem = std::move(item);
    // The row depends on the player, so the state listens for changes; the destructor takes the
    // registration back.
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
        player->addModelObserver_selector(*state, &QVBuyTrackTrainCellState::playerChanged);
    return state;
}

QVBuyTrackTrainCellState::~QVBuyTrackTrainCellState()
{
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
        player->removeModelObserver(*this);
}

// Redraws a locked or purchasable row in full, so a change that makes the track purchasable swaps
// the button. Nothing happens while no cell is attached or once the track is unlocked.
void QVBuyTrackTrainCellState::playerChanged()
{
    if (delegate() && currentState() != QVTrackStateNextTrackUnlocked)
        updateCellVisuals();
}

// The station's record of unlocked tracks is asked first and wins over the lock. Only when it does
// not report the track as unlocked does the lock decide between purchasable and locked. The item
// must have a lock, which updateCellVisuals relies on as well.
int32_t QVBuyTrackTrainCellState::currentState() const
{
    QV_ASSERT(m_storeItem, "No store item for purchase track state!");
    Ref<LStoreLock> lock = m_storeItem->lock();
    QV_ASSERT(lock, "Track store item is expected to have a lock!");
    Ref<QVTrainStationModel> station = QVTrainStationModel::station();
    if (station && station->isTrainTrackStoreItemUnlocked(m_storeItem->identifier()))
        return QVTrackStateNextTrackUnlocked;
    return lock->isPurchasable() ? QVTrackStateNextTrackPurchasable : QVTrackStateNextTrackLocked;
}

std::string QVBuyTrackTrainCellState::lockLevelStr(LStoreItem& item)
{
    Ref<LStoreLock> lock = item.lock();
    return std::to_string(lock ? lock->unlockValue() : 0);
}

void QVBuyTrackTrainCellState::updateCellVisuals()
{
    int32_t state = currentState();
    Ref<QVTrainCellUpdateInfo> info = QVTrainCellUpdateInfo::create(false);
    Value replacements = defaultReplacements();
    replacements.set("level", lockLevelStr(*m_storeItem));
    if (state == QVTrackStateNextTrackLocked) {
        info->setLabelSize(1);
        Ref<QVButtonFrame> button = info->setForSimpleStringKey_replacements("train.cannotUnlock", replacements);
        button->setFrameBackgroundColor(rgb(230, 56, 59));
        // The level is still too low to buy, so the row explains the requirement and its button
        // takes no taps.
        button->enableButton(false);
    } else if (state == QVTrackStateNextTrackPurchasable) {
        info->setLabelSize(1);
        Ref<LStoreAmount> price = m_storeItem->lock()->unlockPrice();
        // Has to be set before the strings are looked up below. Any currency other than
        // "hard_currency" is formatted as soft, and a missing price leaves the amount empty.
        replacements.set("unlockAmount",
            price ? LStoreAmount::currencyString_isSoft(
                price->amountValue(), price->currencyIdentifier() != "hard_currency")
                  : std::string());
        Ref<QVButtonFrame> button = info->setForSimpleStringKey_replacements("train.unlockTrack", replacements);
        if (price)
            button->setupAsCostButton(*price);
    } else {
        info->setLabelSize(0);
        info->setForSimpleStringKey("train.trackUnlocked")->setFrameBackgroundColor(rgb(105, 189, 69));
    }
    sendToCell(*info);
}

// ---- blank

Ref<QVTrackBackgroundConfig> QVBlankTrainCellState::engineNodeBackgroundConfig() const
{
    return backgroundConfigWithSprite("Trains_Background");
}

// A full update although there is nothing to show: it makes the cell drop the button and the pet's
// head left by the state before.
void QVBlankTrainCellState::updateCellVisuals()
{
    Ref<QVTrainCellUpdateInfo> info = QVTrainCellUpdateInfo::create(false);
    info->showLabels = false;
    info->showButton = false;
    sendToCell(*info);
}

// ---- the cell

QV_DEFINE_CLASS(QVTrainCell, platform::View, builder)
{
}

QVTrainCell::QVTrainCell()
    : QVTrainCell(Rect::make(0, 0, 480, 60))
{
}

QVTrainCell::QVTrainCell(const Rect& frame)
    : View(frame)
{
}

// The state is reference counted and may outlive the cell, so it must not keep a pointer to it.
QVTrainCell::~QVTrainCell()
{
    if (m_state)
        m_state->setDelegate(nullptr);
}

void QVTrainCell::awakeFromNib()
{
    View::awakeFromNib();
    setFrame(Rect::make(0, 0, 480, 60));
}

// Runs once; later calls return at the flag and add no second set of views.
void QVTrainCell::doOneTimeInit()
{
    if (m_configured)
        return;
    m_configured = true;
    m_trackNode = QVTrackNode::node();
    m_trackNode->doOneTimeInit();
    m_labelBackgroundImage = makeRef<ImageView>(kLabelBackdropFrame);
    m_labelBackgroundImage->setContentMode(ViewContentMode::Center);
    // Added ahead of the labels so that it lies behind them.
    addSubview(*m_labelBackgroundImage);
    Ref<ZFont> font = LFrame::fontForStyle(8);
    auto makeLabel = [&](const Rect& frame) {
        Ref<QVFontLabel> label = makeRef<QVFontLabel>(frame, font);
        label->setTextColor(whiteColor());
        label->setBackgroundColor(clearColor());
        label->setTextAlignment(TextAlignment::Left);
        label->setLineBreakMode(LineBreakMode::TailTruncation);
        label->setNumberOfLines(1);
        // The texts end where the button begins, shrinking rather than running under it.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(8);
        addSubview(*label);
        return label;
    };
    // The two label frames overlap on purpose of layout: this one spans y 4 to 28 and the next 16
    // to 40, both from x 109 to 299.
    m_labelTop = makeLabel(Rect::make(109, 4, kLabelWidth, 24));
    m_labelBottom = makeLabel(Rect::make(109, 16, kLabelWidth, 24));
}

// Swaps the state behind the row. The old one is detached first, so it can no longer draw here.
// Installing the same state again does nothing, and installing null leaves the last drawn texts
// and button on screen.
void QVTrainCell::installState(Ref<QVTrainCellBaseState> state)
{
    if (state == m_state)
        return;
    if (m_state)
        m_state->setDelegate(nullptr);
    m_state = std::move(state);
    if (!m_state)
        return;
    // Draws the row before returning, through update(); the track node hears of the new state
    // after that.
    m_state->setDelegate(this);
    if (m_trackNode)
        m_trackNode->installedState(m_state.get());
}

int32_t QVTrainCell::currentState() const
{
    int32_t state = m_state ? m_state->currentState() : QVTrackStateUndefined;
    QV_ASSERT(state != QVTrackStateUndefined, "Undefined state for train cell!");
    return state;
}

// A state that has shown its final row blocks further ticks, so the button the player is about to
// tap stays in place.
void QVTrainCell::tick()
{
    if (m_state && !m_state->preventFurtherUpdates())
        m_state->tick();
}

// Applies an info to the views. Texts and visibility are set for both kinds of info, so an
// incremental one must also carry both texts, or the labels go blank.
void QVTrainCell::update(QVTrainCellUpdateInfo& info)
{
    if (!info.incremental()) {
        ++m_fullUpdates;
        // The old view has to leave the row before the reference to it is overwritten, or it would
        // stay on screen under the new one.
        if (m_cycleView)
            m_cycleView->removeFromSuperview();
        m_cycleView = info.cycleView;
        if (m_cycleView) {
            addSubview(*m_cycleView);
            m_cycleView->start();
            // Each button in the new cycle view reports to this cell, which is how taps reach
            // buttonClicked().
            for (const Ref<View>& child : m_cycleView->subviews())
                if (auto* button = dynamic_cast<QVButtonFrame*>(child.get()))
                    button->setButtonDelegate(this);
        }
        if (m_petHeadView)
            m_petHeadView->removeFromSuperview();
        // Cleared even when no new head follows, because the backdrop's choice of frame below
        // depends on it.
        m_petHeadView = nullptr;
        if (info.focusPet) {
            Ref<QVPetDef> def = info.focusPet->petDef();
            m_petHeadView = makeRef<ImageView>(kPetHeadFrame);
            m_petHeadView->setContentMode(ViewContentMode::ScaleAspectFit);
            if (def)
                m_petHeadView->setImage(def->headIcon());
            addSubview(*m_petHeadView);
        }
    } else {
        ++m_incrementalUpdates;
    }
    bool hideLabels = !info.showLabels;
    if (m_labelTop)
        m_labelTop->setHidden(hideLabels);
    if (m_labelBottom)
        m_labelBottom->setHidden(hideLabels);
    if (m_labelBackgroundImage)
        m_labelBackgroundImage->setHidden(hideLabels);
    if (m_cycleView)
        m_cycleView->setHidden(!info.showButton);
    if (m_labelTop)
        m_labelTop->setText(info.topString.value_or(""));
    if (m_labelBottom)
        m_labelBottom->setText(info.bottomString.value_or(""));
    if (!info.preserveCurrentWidth() && m_labelBackgroundImage) {
        // Read after the head has been rebuilt. On an incremental update it still reflects the
        // last full one.
        bool withHead = m_petHeadView != nullptr;
        std::string variant
            = withHead ? "petHeadtrainCellBackgroundLabelImage" : "defaultTrainCellBackgroundLabelImage";
        Rect frame = withHead ? kPetHeadLabelBackdropFrame : kLabelBackdropFrame;
        // One image per variant, shared by the cells through the image cache. The size is not part
        // of the key, so each variant must keep to a single frame size.
        std::string key = stringWithFormat("@__QVTrainCell_labelBGImage_%@", variant);
        Ref<Image> image = LImageCache::sharedCache().objectForKey(key);
        if (!image) {
            image = renderLabelBackdrop(frame.size);
            if (image)
                LImageCache::sharedCache().setImage_forKey(*image, key);
        }
        m_labelBackgroundImage->setFrame(frame);
        m_labelBackgroundImage->setImage(image);
    }
}

// The first button in the cycle view, or null without one. The cycle view owns it and the next
// full update replaces both, so fetch it again rather than keep the pointer.
QVButtonFrame* QVTrainCell::actionButton() const
{
    if (!m_cycleView)
        return nullptr;
    for (const Ref<View>& child : m_cycleView->subviews())
        if (auto* button = dynamic_cast<QVButtonFrame*>(child.get()))
            return button;
    return nullptr;
}

void QVTrainCell::trainJustBoosted()
{
    QVTravelScreens::playUISound(QVTravelScreens::kSteamTrainSound);
    // Shows the shortened time at once. If the boost ended the trip, this same tick brings up the
    // completion button.
    tick();
    if (m_trackNode)
        m_trackNode->notifyTrainBoosted();
}

void QVTrainCell::reset()
{
    if (m_trackNode)
        m_trackNode->reset();
}

void QVTrainCell::beganScrolling()
{
    if (m_trackNode)
        m_trackNode->beganScrolling();
}

void QVTrainCell::endedScrolling()
{
    if (m_trackNode)
        m_trackNode->endedScrolling();
}

void QVTrainCell::buttonClicked(QVButtonFrame&)
{
    QVTravelScreens::playUISound(QVTravelScreens::kButtonClickSound);
    // The delegate may remove this row while handling the tap; the local reference keeps the cell
    // alive until the call returns.
    Ref<QVTrainCell> keep(this);
    Ref<Object> delegateObject = m_delegateObject.lock();
    if (QVTrainCellDelegate* delegate = dynamic_cast<QVTrainCellDelegate*>(delegateObject.get()))
        delegate->buttonClicked(*this);
}

// False without a delegate, in which case the button keeps its normal price.
bool QVTrainCell::shouldHurryActiveTaskForFree()
{
    Ref<Object> delegateObject = m_delegateObject.lock();
    auto* delegate = dynamic_cast<QVTrainCellDelegate*>(delegateObject.get());
    return delegate && delegate->shouldHurryActiveTaskForFree();
}

void QVTrainCell::rebuildTable()
{
    Ref<Object> delegateObject = m_delegateObject.lock();
    if (auto* delegate = dynamic_cast<QVTrainCellDelegate*>(delegateObject.get()))
        delegate->rebuildTable();
}

// The lock taken here ends with the call, so the pointer is good only while something else holds
// the object. The methods above keep their own reference during their calls for that reason.
QVTrainCellDelegate* QVTrainCell::delegate() const
{
    return dynamic_cast<QVTrainCellDelegate*>(m_delegateObject.lock().get());
}

// Held weakly, so the caller must keep the object alive. Its type is checked at each use, and an
// object that is no QVTrainCellDelegate is simply not called.
void QVTrainCell::setDelegate(Object* delegate)
{
    m_delegateObject = Weak<Object>(delegate);
}
