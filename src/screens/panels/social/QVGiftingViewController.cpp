/*
 * Runs two gift screens that share one kind of row cell: one sends gifts to Game Center friends,
 * the other shows received gifts and grants their rewards. Both lean on the player's gift tracker,
 * which knows how many gifts are left, which friends already got one and which received gifts
 * still wait. On the sending screen a refresh copies the cached friends into a list, the table
 * reads its rows from that list, and a tap on a row records the gift, sends it and locks the
 * screen until the reply. On the receiving screen the OK button announces each reward, reports the
 * gifts to the tracker and then has the screen taken down.
 */
#include "screens/panels/social/QVGiftingViewController.h"

#include "base/core/LGameTimer.h"
#include "base/core/LLogMacro.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/LNetworkRequests.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVFriendsList.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "game/social/messages/QVMessage.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Layout.h"
#include "screens/panels/social/QVSocialScreens.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LFramePresets.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVTableHelpers.h"

using namespace platform;

namespace {

// Takes channels as 0 to 255 and scales them to the 0 to 1 floats of Color; an alpha of 160
// becomes about 0.63.
Color giftRgb(int r, int g, int b, int a = 255)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f };
}

Color green()
{
    return giftRgb(105, 189, 69);
}

Color blurbBackground()
{
    return giftRgb(0, 0, 0, 160);
}

std::string localized(const std::string& key)
{
    return LStringTable::sharedStrings()->stringForKey(key);
}

// A null view is accepted because a screen or cell can exist without its outlets. The background
// is cleared so that transparent parts of the image show what lies behind the view.
void setAsset(ImageView* view, const std::string& name)
{
    if (view) {
        view->setImage(UIImage::assetImageNamed(name));
        view->setBackgroundColor(clearColor());
    }
}

// The view's own background is cleared and the dark colour goes to the frame background instead,
// the one drawn with the rounded corners.
void setupBlurbFrame(LFrame* frame)
{
    if (!frame)
        return;
    frame->setCornerRadius(8);
    frame->setBackgroundColor(clearColor());
    frame->setFrameBackgroundColor(blurbBackground());
    frame->setNeedsDisplay();
}

void setupBlurbLabel(QVFontLabel* label)
{
    if (!label)
        return;
    label->setZFont(QVUIConstants::defaultFontOfSize(12));
    label->setTextColor(whiteColor());
    label->setBackgroundColor(clearColor());
    label->setNumberOfLines(1);
}

// Null while there is no local player or the player has no social part, so callers check the
// result before use.
Ref<QVFriendsList> friendsList()
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    Ref<QVPlayerSocial> social = player ? player->social() : nullptr;
    return social ? social->friendsList() : nullptr;
}

// Maps a Game Center player to the game's own user id. Gives 0 when there is no friends list, and
// sendGiftToRow reads 0 as "cannot receive a gift".
int64_t lorvexIdOf(const GamePlayer& player)
{
    Ref<QVFriendsList> friends = friendsList();
    return friends ? friends->lorvexUserIdForGameCenterUserId(player.playerID) : 0;
}

// A cell of the named layout: dequeued when one waits, else loaded with its outlets.
template <typename Cell> Ref<Cell> cellFromNib(TableView& table, const char* nibName)
{
    // A waiting cell already had its outlets connected when it was first loaded, so it is returned
    // as it is, still carrying the content of its previous row.
    if (Ref<Cell> reused = dynamicRefCast<Cell>(table.dequeueReusableCellWithIdentifier(nibName)))
        return reused;
    QVSocialScreens::registerLayoutClasses();
    Expected<LoadedLayout> loaded = LayoutLoader::loadNamed(nibName, nullptr);
    Ref<Cell> cell = loaded ? dynamicRefCast<Cell>(loaded->root) : nullptr;
    // Reached when the layout failed to load or its root is not a Cell. The caller still gets a
    // usable object, but one with no outlets connected, which is why the cell methods test each
    // outlet for null.
    if (!cell) {
        if (!loaded)
            LLOG_ERROR(LogGroup::Gifting, "%@", loaded.error().localizedDescription());
        cell = makeRef<Cell>(TableViewCellStyle::Default, nibName);
        return cell;
    }
    // Connects each view by the name it has in the layout, so these names have to match the ones
    // the cell class registers through outlet().
    for (const auto& [name, view] : loaded->outlets)
        setValueForKey(*cell, name, Value(Ref<Object>(view)));
    return cell;
}

// Registers a Ref member as a named property with a getter and a setter; the setter is what lets
// cellFromNib assign a view to the member knowing just its name.
template <typename Owner, typename T> void outlet(ClassBuilder<Owner>& builder, const char* name, Ref<T> Owner::*member)
{
    builder.property(
        name, [member](Owner& owner) { return owner.*member; },
        [member](Owner& owner, Ref<T> value) { owner.*member = std::move(value); });
}

} // namespace

// ---- friend cell

QV_DEFINE_CLASS(QVFriendTableCell, TableViewCell, builder)
{
    outlet(builder, "backgroundImageView", &QVFriendTableCell::backgroundImageView);
    outlet(builder, "giftImageView", &QVFriendTableCell::giftImageView);
    outlet(builder, "friendNameFrame", &QVFriendTableCell::friendNameFrame);
    outlet(builder, "emptyBoxFrame", &QVFriendTableCell::emptyBoxFrame);
    outlet(builder, "blurbFrame", &QVFriendTableCell::blurbFrame);
}

QVFriendTableCell::QVFriendTableCell()
    : TableViewCell(TableViewCellStyle::Default, kNibName)
{
}

QVFriendTableCell::QVFriendTableCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
}

Ref<QVFriendTableCell> QVFriendTableCell::reusableCell(TableView& table)
{
    return cellFromNib<QVFriendTableCell>(table, kNibName);
}

// Styling that does not depend on the friend. It can't run in the constructor, because the outlets
// are connected after construction, so the first call that fills the cell triggers it and the flag
// turns later calls into no-ops.
void QVFriendTableCell::oneTimeSetup()
{
    if (m_didOneTimeSetup)
        return;
    m_didOneTimeSetup = true;
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(clearColor());
    contentView().setBackgroundColor(clearColor());
    setAsset(giftImageView.get(), "Icon_Gift");
    setAsset(backgroundImageView.get(), "Quests_Frame");
    if (emptyBoxFrame) {
        emptyBoxFrame->borderWidth = 2;
        emptyBoxFrame->setCornerRadius(4);
        emptyBoxFrame->imageWidthScale = 0.8f;
        emptyBoxFrame->imageHeightScale = 0.8f;
        emptyBoxFrame->setFrameBackgroundColor(whiteColor());
        emptyBoxFrame->borderColor = QVColorDefaultDef::uiColor("categoryCellInnerColor");
    }
    if (friendNameFrame) {
        friendNameFrame->setBackgroundColor(clearColor());
        friendNameFrame->setFrameBackgroundColor(clearColor());
        friendNameFrame->textJustification = 2;
        friendNameFrame->textStyle = 9;
        friendNameFrame->textColor = blackColor();
    }
    if (blurbFrame) {
        QVFramePresets::setupAsTrainCellButton(*blurbFrame);
        blurbFrame->setFrameBackgroundColor(green());
        blurbFrame->setCornerRadius(4);
        blurbFrame->textStyle = 0;
        blurbFrame->setText(localized("gifting.giftFriend"));
        // The label looks like a button but must not take the touch: a tap has to reach the table
        // row, whose selection is what sends the gift.
        blurbFrame->setUserInteractionEnabled(false);
    }
}

// Fills the cell for a friend row. The name is set again just when the id or alias differs from
// the last friend shown, while the gift state is refreshed on each call, since it can change for
// the same friend.
void QVFriendTableCell::setGkFriend(const GamePlayer& player)
{
    oneTimeSetup();
    if (player.playerID != m_gkFriend.playerID || player.alias != m_gkFriend.alias) {
        if (friendNameFrame)
            friendNameFrame->setText(player.alias);
        m_gkFriend = player;
    }
    refreshFriendCell();
}

// Derives the look from the gift tracker each time and stores nothing in the cell. A friend who
// was given a gift gets a check mark and a grey label, another gets an empty box and a green
// label. Without a tracker the friend counts as not gifted.
void QVFriendTableCell::refreshFriendCell()
{
    Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
    const bool gifted = tracker && tracker->hasGivenGiftToFriend(lorvexIdOf(m_gkFriend));
    if (emptyBoxFrame) {
        emptyBoxFrame->setImage(gifted ? UIImage::assetImageNamed("Icon_CheckMark") : Ref<Image>());
        emptyBoxFrame->setNeedsDisplay();
    }
    if (blurbFrame) {
        blurbFrame->setFrameBackgroundColor(gifted ? grayColor() : green());
        blurbFrame->setNeedsDisplay();
    }
    if (friendNameFrame)
        friendNameFrame->setNeedsDisplay();
}

// Fills the cell for a received gift, with the name taken from the message's "als" entry. The
// button label and gift icon are hidden and setGkFriend does not show them again, so a cell filled
// this way must not be reused as a friend row.
void QVFriendTableCell::setupForPayload(const Value& body)
{
    oneTimeSetup();
    if (blurbFrame)
        blurbFrame->setHidden(true);
    if (giftImageView)
        giftImageView->setHidden(true);
    if (friendNameFrame) {
        friendNameFrame->setText(body["als"].stringValue());
        friendNameFrame->setNeedsDisplay();
    }
}

// ---- no-friends cell

QV_DEFINE_CLASS(QVNoFriendsTableCell, TableViewCell, builder)
{
    outlet(builder, "backgroundImageView", &QVNoFriendsTableCell::backgroundImageView);
    outlet(builder, "friendNameFrame", &QVNoFriendsTableCell::friendNameFrame);
}

QVNoFriendsTableCell::QVNoFriendsTableCell()
    : TableViewCell(TableViewCellStyle::Default, kNibName)
{
}

QVNoFriendsTableCell::QVNoFriendsTableCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier)
{
}

Ref<QVNoFriendsTableCell> QVNoFriendsTableCell::reusableCell(TableView& table)
{
    return cellFromNib<QVNoFriendsTableCell>(table, kNibName);
}

// The content is the same for each use, so one pass is enough and a reused cell returns at once.
void QVNoFriendsTableCell::setup()
{
    if (m_didSetup)
        return;
    m_didSetup = true;
    setBackgroundColor(clearColor());
    contentView().setBackgroundColor(clearColor());
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setAsset(backgroundImageView.get(), "Quests_Frame");
    if (friendNameFrame) {
        friendNameFrame->setBackgroundColor(clearColor());
        friendNameFrame->setFrameBackgroundColor(clearColor());
        friendNameFrame->textJustification = 1;
        friendNameFrame->textStyle = 9;
        friendNameFrame->textColor = blackColor();
        friendNameFrame->setText(localized("gifting.noFriends"));
    }
}

// ---- the friend list

QV_DEFINE_CLASS(QVGiftingViewController, QVViewController, builder)
{
    outlet(builder, "refreshButton", &QVGiftingViewController::refreshButton);
    outlet(builder, "gameCenterLoginButton", &QVGiftingViewController::gameCenterLoginButton);
    outlet(builder, "blurbLabel", &QVGiftingViewController::blurbLabel);
    outlet(builder, "friendsTableView", &QVGiftingViewController::friendsTableView);
    outlet(builder, "socialImageView", &QVGiftingViewController::socialImageView);
    outlet(builder, "woodPanelBackgroundView", &QVGiftingViewController::woodPanelBackgroundView);
    outlet(builder, "miniGiftView", &QVGiftingViewController::miniGiftView);
    outlet(builder, "loggedInCheckmarkView", &QVGiftingViewController::loggedInCheckmarkView);
    outlet(builder, "blurbFrame", &QVGiftingViewController::blurbFrame);
    outlet(builder, "availableGiftsFrame", &QVGiftingViewController::availableGiftsFrame);
    outlet(builder, "gameCenterUserNameFrame", &QVGiftingViewController::gameCenterUserNameFrame);
    outlet(builder, "closeButtonFrame", &QVGiftingViewController::closeButtonFrame);
    outlet(builder, "sendingGiftSpinny", &QVGiftingViewController::sendingGiftSpinny);
}

QVGiftingViewController::QVGiftingViewController()
    : QVViewController(kNibName)
{
    QVSocialScreens::registerLayoutClasses();
    // Binds the action names to methods. They are strings, so renaming a method here leaves the
    // name used by the layout unchanged, and both names must stay as the layout spells them.
    declareLayoutAction("refreshClicked", &QVGiftingViewController::refreshClicked);
    declareLayoutAction("gameCenterLoginClicked", &QVGiftingViewController::gameCenterLoginClicked);
}

// Covers a screen that is dropped without closeClicked having run. The table may be held elsewhere
// and outlive the screen, so its pointers back to this object are cleared too.
QVGiftingViewController::~QVGiftingViewController()
{
    stopListening();
    if (friendsTableView) {
        friendsTableView->setDataSource(nullptr);
        friendsTableView->setDelegate(nullptr);
    }
}

void QVGiftingViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    refreshButton = gameCenterLoginButton = nullptr;
    blurbLabel = nullptr;
    friendsTableView = nullptr;
    socialImageView = woodPanelBackgroundView = miniGiftView = loggedInCheckmarkView = nullptr;
    blurbFrame = availableGiftsFrame = gameCenterUserNameFrame = nullptr;
    closeButtonFrame = nullptr;
    sendingGiftSpinny = nullptr;
}

// Undoes the timer and notification registrations made in viewDidLoad. Both closeClicked and the
// destructor call it, and the flag makes the second call do nothing.
void QVGiftingViewController::stopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    LGameTimer::sharedTimer()->removeTimerListener(*this);
    NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVGiftingViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    if (refreshButton)
        refreshButton->setHidden(true);
    view()->setBackgroundColor(clearColor());
    // One tick a second keeps the countdown to the next gift current; timerFired does the redraw.
    LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 1.0);
    setAsset(loggedInCheckmarkView.get(), "Icon_CheckMarkWhiteMini");
    setAsset(socialImageView.get(), "SocialTitle");
    setAsset(woodPanelBackgroundView.get(), "Gifting_WoodPanel");
    if (refreshButton)
        refreshButton->setImage_forState(UIImage::assetImageNamed("Icon_RefreshButton"), ControlStateNormal);
    if (gameCenterLoginButton)
        gameCenterLoginButton->setImage_forState(UIImage::assetImageNamed("Icon_GameCenter"), ControlStateNormal);
    setAsset(miniGiftView.get(), "Icon_GiftMini");
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver_selector_name_object(
        *this, &QVGiftingViewController::playerChanged, QVGameEvent::kGameCenterPlayerChanged, nullptr);
    center.addObserver_selector_name_object(
        *this, &QVGiftingViewController::friendCacheChanged, QVGameEvent::kGameCenterFriendPlayerCacheUpdated, nullptr);
    // Set after the timer and both observers are registered. Without it stopListening returns
    // early and the registrations would outlive the screen.
    m_listening = true;
    if (closeButtonFrame) {
        closeButtonFrame->setupForInset({ 0, 0 });
        QVFramePresets::setupAsRQMenuCloseButton(*closeButtonFrame);
        closeButtonFrame->addTarget_action(*this, &QVGiftingViewController::closeClicked);
        closeButtonFrame->setNeedsDisplay();
    }
    if (friendsTableView) {
        UITableView::setAsTransparentTable(*friendsTableView);
        friendsTableView->setDataSource(this);
        friendsTableView->setDelegate(this);
    }
    if (availableGiftsFrame) {
        LFramePresets::setupAsBadgeFrame(*availableGiftsFrame, green());
        availableGiftsFrame->borderWidth = 2;
        availableGiftsFrame->textColor = whiteColor();
        availableGiftsFrame->textStyle = 12;
    }
    setupBlurbFrame(blurbFrame.get());
    setupBlurbLabel(blurbLabel.get());
    if (gameCenterUserNameFrame) {
        setupBlurbFrame(gameCenterUserNameFrame.get());
        gameCenterUserNameFrame->textStyle = 8;
        gameCenterUserNameFrame->textJustification = 4;
        gameCenterUserNameFrame->textHorizontalMargin = 10;
        gameCenterUserNameFrame->textColor = whiteColor();
    }
    // Fills the list and the labels first; the call after it then clears the sending state, which
    // stops the spinner and updates the gift count once more.
    refreshClicked();
    setupForInteraction(true);
}

// Rebuilds the rows from the friends already cached; it does no request of its own. The list is
// complete before reloadData, because the table's row counts and cells are read straight from it.
// With no friends list it stays empty and the table shows the placeholder row.
void QVGiftingViewController::refreshClicked()
{
    m_gameCenterFriends.clear();
    if (Ref<QVFriendsList> friends = friendsList())
        for (const auto& [id, player] : friends->cachedGKPlayers())
            m_gameCenterFriends.push_back(player);
    if (friendsTableView)
        friendsTableView->reloadData();
    updatePlayerBlurb();
    updateBlurb();
}

// Shows the player's alias and the check mark when signed in to Game Center, otherwise the "not
// logged in" text without the mark.
void QVGiftingViewController::updatePlayerBlurb()
{
    Ref<LocalPlayer> local = LocalPlayer::shared();
    const bool signedIn = local && local->isAuthenticated();
    if (loggedInCheckmarkView)
        loggedInCheckmarkView->setHidden(!signedIn);
    if (gameCenterUserNameFrame) {
        gameCenterUserNameFrame->setText(signedIn ? local->player().alias : localized("gameCenter.notLoggedIn"));
        gameCenterUserNameFrame->setNeedsDisplay();
    }
}

void QVGiftingViewController::updateBlurb()
{
    // The timer keeps ticking during a send, and without this return the next tick would overwrite
    // the "sending" text and the emptied gift count.
    if (m_sendingGift)
        return;
    Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
    const int32_t available = tracker ? tracker->numAvailableGifts() : 0;
    if (availableGiftsFrame) {
        availableGiftsFrame->setText(std::to_string(available));
        availableGiftsFrame->setNeedsDisplay();
    }
    if (!blurbLabel)
        return;
    // With no gifts left the text carries the time until the next one, recomputed at each tick;
    // with one or more it is a fixed text. A missing tracker counts as 0 gifts and a wait of 0.
    if (available < 1) {
        const double wait = tracker ? tracker->timeUntilNextAvailableGift() : 0;
        blurbLabel->setText(LStringTable::sharedStrings()->stringForKey_replacements("gifting.noGiftsAvailable",
            { { "time_to_next_gift", Value(QVGameUtilities::formattedStringForTimeInterval(wait)) } }));
    } else {
        blurbLabel->setText(localized("gifting.giftsAvailable"));
    }
}

// Switches the screen between idle (true) and sending (false). The flag is set first because
// updateBlurb reads it: on the way back to idle it must already be false, or the count and text
// would not be restored.
void QVGiftingViewController::setupForInteraction(bool enabled)
{
    m_sendingGift = !enabled;
    // Turns off touches for the whole view, so neither a second row nor a button inside it can be
    // pressed until the reply turns them on again.
    if (View* own = view())
        own->setUserInteractionEnabled(enabled);
    if (sendingGiftSpinny) {
        if (m_sendingGift)
            sendingGiftSpinny->startAnimating();
        else
            sendingGiftSpinny->stopAnimating();
    }
    if (m_sendingGift) {
        if (availableGiftsFrame)
            availableGiftsFrame->setText("");
        if (blurbLabel)
            blurbLabel->setText(localized("gifting.sendingGift"));
    } else {
        updateBlurb();
    }
}

void QVGiftingViewController::closeClicked()
{
    // The delegate or block may drop the last reference to this screen; holding one here keeps the
    // object alive until the method returns.
    Ref<QVGiftingViewController> protect(this);
    stopListening();
    // A delegate takes precedence, and the close block runs just when there is no delegate of that
    // type.
    if (auto* delegate = dynamic_cast<QVGiftingVCDelegate*>(m_delegate.lock().get()))
        delegate->closeClicked();
    else if (m_closeBlock)
        m_closeBlock();
}

void QVGiftingViewController::gameCenterLoginClicked()
{
    Application::sharedApplication().openURL("gamecenter:");
}

void QVGiftingViewController::gkPlayerUpdated()
{
    updatePlayerBlurb();
}

void QVGiftingViewController::gkFriendsUpdated()
{
    refreshClicked();
}

// The elapsed time is ignored, as the remaining wait is asked from the tracker each time and so
// cannot drift.
void QVGiftingViewController::timerFired(float)
{
    updateBlurb();
}

// Section 0 holds the friends and section 1 the "no friends" row, so one of them is always empty:
// 3 friends give 3 and 0 rows, no friends give 0 and 1.
int32_t QVGiftingViewController::tableView_numberOfRowsInSection(TableView&, int32_t section)
{
    if (section == 0)
        return int32_t(m_gameCenterFriends.size());
    if (section == 1)
        return m_gameCenterFriends.empty() ? 1 : 0;
    return 0;
}

Ref<TableViewCell> QVGiftingViewController::tableView_cellForRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    // Anything that is not a valid friend row, including a row past the end of the list, falls
    // through to the placeholder cell.
    if (indexPath.section == 0 && indexPath.row >= 0 && size_t(indexPath.row) < m_gameCenterFriends.size()) {
        Ref<QVFriendTableCell> cell = QVFriendTableCell::reusableCell(table);
        cell->setGkFriend(m_gameCenterFriends[size_t(indexPath.row)]);
        return cell;
    }
    Ref<QVNoFriendsTableCell> cell = QVNoFriendsTableCell::reusableCell(table);
    cell->setup();
    return cell;
}

void QVGiftingViewController::tableView_didSelectRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    table.deselectRowAtIndexPath_animated(indexPath, false);
    // Ignores taps on the placeholder row and taps that arrive while a gift is on its way.
    if (indexPath.section != 0 || m_sendingGift)
        return;
    sendGiftToRow(indexPath.row);
}

// Sends one gift to the friend in this row. The gift is recorded before the request and taken back
// if it fails: with 2 gifts left, the tracker is told at once, and a failed send removes that same
// user's entry again.
void QVGiftingViewController::sendGiftToRow(int32_t row)
{
    if (row < 0 || size_t(row) >= m_gameCenterFriends.size())
        return;
    // A copy, not a reference: the friend cache can change and rebuild the list before the reply
    // arrives, and the reply still needs this player's id.
    const GamePlayer recipient = m_gameCenterFriends[size_t(row)];
    const int64_t userId = lorvexIdOf(recipient);
    Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
    // A friend without a server account cannot be sent anything.
    if (!tracker || userId == 0 || !tracker->canGiveGift() || tracker->hasGivenGiftToFriend(userId))
        return;
    // Built before anything is recorded, so that a missing payload ends the attempt with the
    // tracker and the screen unchanged.
    std::optional<Value> body = QVGrantFriendGiftMessage::buildPayload();
    if (!body)
        return;
    // Recorded ahead of the reply so that the tracker already counts this friend as given while
    // the request runs. The failed block has to undo it.
    tracker->recordGiftEvent(userId);
    setupForInteraction(false);
    // The reply can come after the screen has closed. A weak reference lets the screen go, and
    // each block tests it before touching the views.
    Weak<QVGiftingViewController> weakSelf(this);
    const std::string reward = (*body)["rwd"].stringValue();
    LNetworkRequests::requestMessageSend_type_toUser_finishedBlock_failedBlock(
        toJSON(*body), kGiftMessageType, userId,
        [weakSelf, recipient, userId, reward](const Value&) {
            // Placed before the screen check, so a gift that arrives after closing is still
            // counted.
            QVAnalyticsManager::getInstance()->addEvent_action_name_value(
                "Social", "Gift", Value(std::to_string(userId)), Value(reward));
            Ref<QVGiftingViewController> self = weakSelf.lock();
            if (!self)
                return;
            // Finds the row by player id because its position may have changed during the send.
            // Cells out of sight need no update here: setGkFriend refreshes them when they are
            // next shown.
            if (self->friendsTableView)
                for (const Ref<TableViewCell>& visible : self->friendsTableView->visibleCells())
                    if (auto* cell = dynamic_cast<QVFriendTableCell*>(visible.get());
                        cell && cell->gkFriend().playerID == recipient.playerID)
                        cell->refreshFriendCell();
            // Unlocks the screen and, through updateBlurb, shows the gift count after this gift.
            self->setupForInteraction(true);
        },
        [weakSelf, userId](const Error&) {
            // The rollback and the alert do not depend on the screen, so they also happen when it
            // has already been closed; just the unlocking needs it.
            if (Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker())
                tracker->removeGiftEvent(userId);
            Ref<AlertView> alert = makeRef<AlertView>("", localized("gifting.errorSendingGift"), nullptr,
                localized("global.okButton"), std::vector<std::string> {});
            alert->show();
            if (Ref<QVGiftingViewController> self = weakSelf.lock())
                self->setupForInteraction(true);
        });
}

// ---- received gifts

QV_DEFINE_CLASS(QVApplyGiftsViewController, QVViewController, builder)
{
    outlet(builder, "miniGiftView", &QVApplyGiftsViewController::miniGiftView);
    outlet(builder, "socialImageView", &QVApplyGiftsViewController::socialImageView);
    outlet(builder, "woodPanelBackgroundView", &QVApplyGiftsViewController::woodPanelBackgroundView);
    outlet(builder, "blurbFrame", &QVApplyGiftsViewController::blurbFrame);
    outlet(builder, "blurbLabel", &QVApplyGiftsViewController::blurbLabel);
    outlet(builder, "friendsTableView", &QVApplyGiftsViewController::friendsTableView);
    outlet(builder, "closeButtonFrame", &QVApplyGiftsViewController::closeButtonFrame);
}

QVApplyGiftsViewController::QVApplyGiftsViewController()
    : QVViewController(kNibName)
{
    QVSocialScreens::registerLayoutClasses();
}

QVApplyGiftsViewController::~QVApplyGiftsViewController()
{
    if (friendsTableView) {
        friendsTableView->setDataSource(nullptr);
        friendsTableView->setDelegate(nullptr);
    }
}

// Builds the screen from the waiting gifts of the type that sendGiftToRow sends. Returns null when
// there is no tracker or nothing is waiting, so the caller must check before showing it.
Ref<QVApplyGiftsViewController> QVApplyGiftsViewController::createApplyVC()
{
    Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
    if (!tracker)
        return {};
    std::vector<Ref<QVCachedMessage>> gifts = tracker->getGiftsToApply(QVGiftingViewController::kGiftMessageType);
    if (gifts.empty())
        return {};
    return initWithGiftMsgArray(std::move(gifts));
}

// The gifts are handed over before the view loads, since viewDidLoad reloads the table from them.
Ref<QVApplyGiftsViewController> QVApplyGiftsViewController::initWithGiftMsgArray(
    std::vector<Ref<QVCachedMessage>> gifts)
{
    Ref<QVApplyGiftsViewController> screen = makeRef<QVApplyGiftsViewController>();
    screen->m_giftMsgs = std::move(gifts);
    return screen;
}

void QVApplyGiftsViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    miniGiftView = socialImageView = woodPanelBackgroundView = nullptr;
    blurbFrame = nullptr;
    blurbLabel = nullptr;
    friendsTableView = nullptr;
    closeButtonFrame = nullptr;
}

void QVApplyGiftsViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(clearColor());
    setAsset(socialImageView.get(), "SocialTitle");
    setAsset(woodPanelBackgroundView.get(), "Gifting_WoodPanel");
    setAsset(miniGiftView.get(), "Icon_GiftMini");
    setupBlurbFrame(blurbFrame.get());
    setupBlurbLabel(blurbLabel.get());
    if (blurbLabel)
        blurbLabel->setText(localized("receivedGifts.title"));
    if (closeButtonFrame) {
        // The button reports back through buttonClicked, which does the granting.
        closeButtonFrame->setButtonDelegate(this);
        closeButtonFrame->setupForInset({ 0, 0 });
        closeButtonFrame->setupAsTrainCellButton();
        closeButtonFrame->textStyle = 10;
        closeButtonFrame->setText(localized("global.okButton"));
        closeButtonFrame->setFrameBackgroundColor(green());
        closeButtonFrame->setNeedsDisplay();
    }
    if (friendsTableView) {
        friendsTableView->setDataSource(this);
        friendsTableView->setDelegate(this);
        UITableView::setAsTransparentTable(*friendsTableView);
        friendsTableView->reloadData();
    }
}

void QVApplyGiftsViewController::buttonClicked(QVButtonFrame&)
{
    // One OK grants the gifts once, however quickly it is pressed again.
    if (m_applied)
        return;
    // Set before any reward is announced, so that a press arriving while the loop runs finds it
    // set. It is not reset, so one screen object grants its gifts a single time.
    m_applied = true;
    // The teardown at the end may release the screen, and this reference keeps it and the gift
    // list alive until the method is done.
    Ref<QVApplyGiftsViewController> protect(this);
    for (const Ref<QVCachedMessage>& gift : m_giftMsgs) {
        // A gift kept before its reward was checked on arrival may name any reward: it
        // is applied (and leaves the tracker) without granting one.
        Ref<LRewardDef> reward = QVGrantFriendGiftMessage::giftReward(gift->payload());
        if (!reward) {
            LLOG_ERROR(LogGroup::Gifting, "Gift %lld names no gift reward (%@); nothing is granted",
                (long long)gift->msgId(), gift->payload()["rwd"]);
            continue;
        }
        QVGameNotifications::notifyGrantReward(QVGrantRewardNotificationData::createForDef(reward));
    }
    // Runs after the rewards are announced but before the tracker hears of it, even if no gift had
    // a valid reward.
    if (m_ranGiftGrantBlock)
        m_ranGiftGrantBlock();
    // Passes the whole list, including gifts skipped in the loop. Of 3 gifts with 1 unknown
    // reward, 2 are granted and 3 are reported, so the odd one is not left waiting.
    if (Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker())
        tracker->informGrantedGiftsOfType_gifts(QVGiftingViewController::kGiftMessageType, m_giftMsgs);
    // Taking the screen down comes last, after the gifts are reported. As in closeClicked, the
    // block is the alternative for a screen without a delegate.
    if (auto* delegate = dynamic_cast<QVApplyGiftsVCDelegate*>(m_delegate.lock().get()))
        delegate->teardownApplyGiftsVC();
    else if (m_teardownBlock)
        m_teardownBlock();
}

int32_t QVApplyGiftsViewController::tableView_numberOfRowsInSection(TableView&, int32_t section)
{
    return section == 0 ? int32_t(m_giftMsgs.size()) : 0;
}

Ref<TableViewCell> QVApplyGiftsViewController::tableView_cellForRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    // Uses the friend cell with setupForPayload in place of setGkFriend, so the row shows the
    // sender's name without gift controls. Selecting a row does nothing here, as the gifts are
    // granted together by the button.
    Ref<QVFriendTableCell> cell = QVFriendTableCell::reusableCell(table);
    if (indexPath.row >= 0 && size_t(indexPath.row) < m_giftMsgs.size())
        cell->setupForPayload(m_giftMsgs[size_t(indexPath.row)]->payload());
    return cell;
}
