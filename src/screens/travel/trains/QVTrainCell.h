#pragma once

// One row of the train screen's track list: a 480 x 60 cell owning its track's scene
// (QVTrackNode), two text lines on a translucent backdrop, the head of the pet on the
// track and one action button. What it shows is decided by the state installed in it:
// a track (QVMissionTrainCellState), the next track to come (QVBuyTrackTrainCellState)
// or a blank filler of the last page (QVBlankTrainCellState). A state describes each
// change as a QVTrainCellUpdateInfo and hands it to the cell; the screen's train state
// ticks every live cell once a second so that running trips count down.
//
//   cell->setDelegate(trainState);
//   cell->installState(QVMissionTrainCellState::initWithTrack(track));   // full update at once
//   cell->tick();                                                          // texts only

#include "game/model/saved/QVTrackModel.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"
#include "screens/travel/QVTrackNode.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVCycleView.h"
#include "view/widgets/QVEngineItemListView.h"

#include <cstdint>
#include <optional>
#include <string>

class QVPetModel;
class QVPetCourierMission;
class QVTrainCell;

// The track states, as a cell's state reports them.
enum QVTrackState : int32_t {
    QVTrackStateUndefined = -1,
    QVTrackStateNextTrackUnlocked = 0,
    QVTrackStateNextTrackPurchasable = 1,
    QVTrackStateNextTrackLocked = 2,
    QVTrackStateNoTrain = 3,
    QVTrackStateIdleTrain = 4,
    QVTrackStateMissionInProgress = 5,
    QVTrackStateMissionComplete = 6,
    QVTrackStateBlank = 7,
};

// One change of a cell. A full info also replaces the button (its cycle view) and the
// pet head; an incremental one only refreshes texts and visibility.
class QVTrainCellUpdateInfo final : public platform::Object {
public:
    static constexpr int32_t kKeepWidth = -1;
    static Ref<QVTrainCellUpdateInfo> create(bool incremental);
    explicit QVTrainCellUpdateInfo(bool incremental);

    // 0 small (190), 1 large (250); ignored on an incremental info and for other values.
    void setLabelSize(int32_t size);
    // A train cell button in the cycle view, shown for `seconds` (-1: for good); none on
    // an incremental info.
    Ref<QVButtonFrame> addButtonFrame(int32_t seconds = -1);
    // The key's ".top", ".button" and ".bottom" texts, filled from the replacements.
    Ref<QVButtonFrame> setForSimpleStringKey_replacements(const std::string& key, const platform::Value& replacements);
    Ref<QVButtonFrame> setForSimpleStringKey(const std::string& key);
    bool preserveCurrentWidth() const { return labelBackgroundWidth == kKeepWidth; }

    bool incremental() const { return m_incremental; }
    int32_t labelBackgroundWidth = kKeepWidth;
    bool showLabels = true;
    bool showButton = true;
    Ref<QVPetModel> focusPet;
    Ref<QVCycleView> cycleView;
    std::optional<std::string> topString;
    std::optional<std::string> bottomString;
    // The button of the info (the last one added), for the states and tests.
    Ref<QVButtonFrame> button;

private:
    bool m_incremental;
};

// What a cell's state sees of its cell.
class QVTrainCellBaseStateDelegate {
public:
    virtual ~QVTrainCellBaseStateDelegate() = default;
    virtual void update(QVTrainCellUpdateInfo& info) = 0;
    virtual bool shouldHurryActiveTaskForFree() = 0;
    virtual void rebuildTable() = 0;
};

class QVTrainCellBaseState : public platform::Object, public QVTrackNodeState {
public:
    // Defined by each state; the base has none.
    virtual int32_t currentState() const;
    virtual void updateCellVisuals();
    virtual void tick() { }

    QVTrainCellBaseStateDelegate* delegate() const { return m_delegate; }
    // A new delegate redraws the cell through it at once.
    void setDelegate(QVTrainCellBaseStateDelegate* delegate);
    static platform::Value defaultReplacements();

    Ref<QVTrackBackgroundConfig> engineNodeBackgroundConfig() const override;
    Ref<QVTrainNodeConfig> config() const override;
    double currentPercentage() const override { return 0; }

    bool preventFurtherUpdates() const { return m_preventFurtherUpdates; }
    void setPreventFurtherUpdates(bool prevent) { m_preventFurtherUpdates = prevent; }

protected:
    // The track strip's look over the given background.
    static Ref<QVTrackBackgroundConfig> backgroundConfigWithSprite(const std::string& backgroundSprite);
    void sendToCell(QVTrainCellUpdateInfo& info) const;

private:
    QVTrainCellBaseStateDelegate* m_delegate = nullptr; // the cell, which owns this state
    bool m_preventFurtherUpdates = false;
};

// A track of the station: buy a train, start, hurry or collect a trip.
class QVMissionTrainCellState final : public QVTrainCellBaseState {
public:
    static Ref<QVMissionTrainCellState> initWithTrack(Ref<QVTrackModel> track);
    const Ref<QVTrackModel>& trackModel() const { return m_trackModel; }
    Ref<QVPetCourierMission> getMission() const;

    int32_t currentState() const override;
    // The running or finished trip's info; none for other states.
    Ref<QVTrainCellUpdateInfo> updateActiveMission_incremental(int32_t state, bool incremental) const;
    void tick() override;
    void updateCellVisuals() override;
    Ref<QVTrainNodeConfig> config() const override;
    double currentPercentage() const override;

private:
    Ref<QVPetModel> passenger() const;
    Ref<QVTrackModel> m_trackModel;
};

// The next track to come: add it, buy its lock, or wait for the level.
class QVBuyTrackTrainCellState final : public QVTrainCellBaseState {
public:
    static Ref<QVBuyTrackTrainCellState> initWithStoreItem(Ref<LStoreItem> item);
    ~QVBuyTrackTrainCellState() override;
    const Ref<LStoreItem>& storeItem() const { return m_storeItem; }

    void playerChanged();
    int32_t currentState() const override;
    static std::string lockLevelStr(LStoreItem& item);
    void updateCellVisuals() override;

private:
    Ref<LStoreItem> m_storeItem;
};

// A cell that only fills the last page.
class QVBlankTrainCellState final : public QVTrainCellBaseState {
public:
    int32_t currentState() const override { return QVTrackStateBlank; }
    Ref<QVTrackBackgroundConfig> engineNodeBackgroundConfig() const override;
    void updateCellVisuals() override;
};

// The train state, as a cell sees it.
class QVTrainCellDelegate {
public:
    virtual ~QVTrainCellDelegate() = default;
    virtual void buttonClicked(QVTrainCell& cell) = 0;
    virtual bool shouldHurryActiveTaskForFree() = 0;
    virtual void rebuildTable() = 0;
};

class QVTrainCell : public platform::View,
                    public QVButtonFrameDelegate,
                    public QVTrainCellBaseStateDelegate,
                    public QVListItemCCNodeProtocol {
    QV_DECLARE_CLASS(QVTrainCell)
public:
    static constexpr const char* kNibName = "QVTrainCell";
    static std::string nibName() { return kNibName; }
    static constexpr platform::Rect kLabelBackdropFrame { { 103, 8 }, { 274, 28 } };
    static constexpr platform::Rect kPetHeadLabelBackdropFrame { { 89, 8 }, { 288, 28 } };

    QVTrainCell();
    explicit QVTrainCell(const platform::Rect& frame);
    ~QVTrainCell() override;
    void awakeFromNib() override;

    void doOneTimeInit() override;
    void installState(Ref<QVTrainCellBaseState> state);
    const Ref<QVTrainCellBaseState>& state() const { return m_state; }
    int32_t currentState() const;
    void tick();
    void update(QVTrainCellUpdateInfo& info) override;
    void trainJustBoosted();

    // Scene node
    void reset() override;
    CCNode* node() override { return m_trackNode.get(); }
    void beganScrolling() override;
    void endedScrolling() override;
    int32_t index() const override { return m_index; }
    void setIndex(int32_t index) override { m_index = index; }

    void buttonClicked(QVButtonFrame& frame) override;
    bool shouldHurryActiveTaskForFree() override;
    void rebuildTable() override;

    // The train state; not kept alive.
    QVTrainCellDelegate* delegate() const;
    void setDelegate(platform::Object* delegate);

    QVCycleView* cycleView() const { return m_cycleView.get(); }
    QVTrackNode* trackNode() const { return m_trackNode.get(); }
    platform::ImageView* petHeadView() const { return m_petHeadView.get(); }
    platform::ImageView* labelBackgroundImage() const { return m_labelBackgroundImage.get(); }
    QVFontLabel* labelTop() const { return m_labelTop.get(); }
    QVFontLabel* labelBottom() const { return m_labelBottom.get(); }
    // The button of the installed look (none without one).
    QVButtonFrame* actionButton() const;
    // Full and incremental updates applied (for tests of what a tick touches).
    int32_t fullUpdates() const { return m_fullUpdates; }
    int32_t incrementalUpdates() const { return m_incrementalUpdates; }

private:
    Ref<QVTrackNode> m_trackNode;
    Ref<QVTrainCellBaseState> m_state;
    Weak<platform::Object> m_delegateObject;
    Ref<QVCycleView> m_cycleView;
    Ref<platform::ImageView> m_petHeadView;
    Ref<platform::ImageView> m_labelBackgroundImage;
    Ref<QVFontLabel> m_labelTop;
    Ref<QVFontLabel> m_labelBottom;
    int32_t m_index = 0;
    bool m_configured = false;
    int32_t m_fullUpdates = 0;
    int32_t m_incrementalUpdates = 0;
};
