#pragma once

// The gifting screens. The friend list (`QVGiftingViewController`, the town's gifting
// state) shows the local player's name, the gift slots left or the time until the next one
// frees, and a row per friend who plays; tapping a friend's row sends that friend a gift
// through the server inbox (the slot is taken at once and given back if the send fails).
// The received-gifts screen (`QVApplyGiftsViewController`, among the town's start-up popups
// and behind the gift alert) lists the friends' gifts that can be applied now; its OK
// applies them all, each as a grant-reward event the town drops as loot.
//
//   Ref<QVApplyGiftsViewController> screen = QVApplyGiftsViewController::createApplyVC();
//   if (screen) host->pushMenuViewController(*screen);

#include "base/core/LGameTimerListener.h"
#include "game/model/saved/QVCachedMessage.h"
#include "platform/services/LocalPlayer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVViewController.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class LFrame;

namespace platform {
class Notification;
}

// ---- cells

class QVFriendTableCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(QVFriendTableCell)
public:
    static constexpr const char* kNibName = "QVFriendTableCell";
    QVFriendTableCell();
    QVFriendTableCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);

    // The cell of the layout under its name, dequeued when one waits.
    static Ref<QVFriendTableCell> reusableCell(platform::TableView& table);

    void oneTimeSetup();
    void setGkFriend(const platform::GamePlayer& player);
    const platform::GamePlayer& gkFriend() const { return m_gkFriend; }
    // The check mark and grey button when the friend was gifted within the recharge time.
    void refreshFriendCell();
    // A received gift: the sender's alias, no button.
    void setupForPayload(const platform::Value& body);

    Ref<platform::ImageView> backgroundImageView, giftImageView;
    Ref<LFrame> friendNameFrame, emptyBoxFrame, blurbFrame;

private:
    platform::GamePlayer m_gkFriend;
    bool m_didOneTimeSetup = false;
};

class QVNoFriendsTableCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(QVNoFriendsTableCell)
public:
    static constexpr const char* kNibName = "QVNoFriendsTableCell";
    QVNoFriendsTableCell();
    QVNoFriendsTableCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);
    static Ref<QVNoFriendsTableCell> reusableCell(platform::TableView& table);

    void setup();

    Ref<platform::ImageView> backgroundImageView;
    Ref<LFrame> friendNameFrame;

private:
    bool m_didSetup = false;
};

// ---- the friend list

class QVGiftingVCDelegate {
public:
    virtual ~QVGiftingVCDelegate() = default;
    virtual void closeClicked() = 0;
};

class QVGiftingViewController : public QVViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate,
                                public LGameTimerListener {
    QV_DECLARE_CLASS(QVGiftingViewController)
public:
    static constexpr const char* kNibName = "QVGifting";
    static constexpr const char* kGiftMessageType = "GrantFriendGift";

    QVGiftingViewController();
    ~QVGiftingViewController() override;
    static Ref<QVGiftingViewController> init() { return makeRef<QVGiftingViewController>(); }

    void viewDidLoad() override;
    void resetIBOutlets() override;
    void refreshClicked();
    void updateBlurb();
    void updatePlayerBlurb();
    void setupForInteraction(bool enabled);
    void closeClicked();
    void gameCenterLoginClicked();
    void gkPlayerUpdated();
    void gkFriendsUpdated();
    void timerFired(float elapsedSeconds) override;

    // The delegate is an object (held weakly); or a block (the town's hosted-screen seam).
    void setDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    void setCloseBlock(std::function<void()> block) { m_closeBlock = std::move(block); }

    const std::vector<platform::GamePlayer>& gameCenterFriends() const { return m_gameCenterFriends; }
    bool sendingGift() const { return m_sendingGift; }

    int32_t numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    int32_t tableView_numberOfRowsInSection(platform::TableView& tableView, int32_t section) override;
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath indexPath) override;
    float tableView_heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return 64; }
    float tableView_heightForHeaderInSection(platform::TableView&, int32_t) override { return 0; }
    void tableView_didSelectRowAtIndexPath(platform::TableView& tableView, platform::IndexPath indexPath) override;

    Ref<platform::Button> refreshButton, gameCenterLoginButton;
    Ref<QVFontLabel> blurbLabel;
    Ref<platform::TableView> friendsTableView;
    Ref<platform::ImageView> socialImageView, woodPanelBackgroundView, miniGiftView, loggedInCheckmarkView;
    Ref<LFrame> blurbFrame, availableGiftsFrame, gameCenterUserNameFrame;
    Ref<QVButtonFrame> closeButtonFrame;
    Ref<platform::ActivityIndicatorView> sendingGiftSpinny;

private:
    void playerChanged(platform::Notification&) { updatePlayerBlurb(); }
    void friendCacheChanged(platform::Notification&) { refreshClicked(); }
    void sendGiftToRow(int32_t row);
    void stopListening();

    std::vector<platform::GamePlayer> m_gameCenterFriends;
    bool m_sendingGift = false;
    bool m_listening = false;
    Weak<platform::Object> m_delegate;
    std::function<void()> m_closeBlock;
};

// ---- received gifts

class QVApplyGiftsVCDelegate {
public:
    virtual ~QVApplyGiftsVCDelegate() = default;
    virtual void teardownApplyGiftsVC() = 0;
};

class QVApplyGiftsViewController : public QVViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVApplyGiftsViewController)
public:
    static constexpr const char* kNibName = "QVApplyGifts";

    QVApplyGiftsViewController();
    ~QVApplyGiftsViewController() override;
    // The gifts to apply now; none when there are none.
    static Ref<QVApplyGiftsViewController> createApplyVC();
    static Ref<QVApplyGiftsViewController> initWithGiftMsgArray(std::vector<Ref<QVCachedMessage>> gifts);

    void viewDidLoad() override;
    void resetIBOutlets() override;
    // OK: every gift granted, the town told, the gifts out of the tracker, the delegate told.
    void buttonClicked(QVButtonFrame& frame) override;

    void setDelegate(platform::Object* delegate) { m_delegate = Weak<platform::Object>(delegate); }
    void setTeardownBlock(std::function<void()> block) { m_teardownBlock = std::move(block); }
    // Told after the gifts were granted (the town screen's ranGiftGrant).
    void setRanGiftGrantBlock(std::function<void()> block) { m_ranGiftGrantBlock = std::move(block); }
    const std::vector<Ref<QVCachedMessage>>& giftMsgs() const { return m_giftMsgs; }

    int32_t tableView_numberOfRowsInSection(platform::TableView& tableView, int32_t section) override;
    Ref<platform::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::TableView& tableView, platform::IndexPath indexPath) override;
    float tableView_heightForRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return 64; }
    float tableView_heightForHeaderInSection(platform::TableView&, int32_t) override { return 0; }

    Ref<platform::ImageView> miniGiftView, socialImageView, woodPanelBackgroundView;
    Ref<LFrame> blurbFrame;
    Ref<QVFontLabel> blurbLabel;
    Ref<platform::TableView> friendsTableView;
    Ref<QVButtonFrame> closeButtonFrame;

private:
    std::vector<Ref<QVCachedMessage>> m_giftMsgs;
    bool m_applied = false;
    Weak<platform::Object> m_delegate;
    std::function<void()> m_teardownBlock;
    std::function<void()> m_ranGiftGrantBlock;
};
