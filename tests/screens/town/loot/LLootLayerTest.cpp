// Loot in the town: the shape of a drop (stagger, alternating sides, growing travel,
// bounces), tags continuing across drops, a tap collecting every item under it (the one
// added last first), auto-collection by the item's own timer, the harvest on going to
// the background, the texts that rise, and icons that vanish when their counter is hidden.

#include "../TownScreenTestSupport.h"

#include "base/core/LGameTimer.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/services/QVStoreCatalogueServices.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/loot/QVIsoRewardObject.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/labels/CCLabelTTF.h"
#include "view/engine/labels/CCTextFont.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/support/CCArray.h"
#include "view/widgets/QVMoneyView.h"
#include "view/widgets/QVPlayerView.h"
#include "view/world/nodes/LGBatchPool.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A loot item that writes what happens to it into a shared log.
class RecordingLoot final : public LLootLayerProtocol {
public:
    // The item keeps a reference to the log, not a copy, so the vector has to outlive the item.
    // Items made by the fixture all write into its one log, which is what lets a test compare the
    // order of events across items.
    RecordingLoot(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void lootItemDropped() override { m_log.push_back("dropped " + m_name); }
    // The prefix is chosen at the moment of taking, so the log reads "auto" only if
    // setAutoCollected(true) was called before this.
    void lootItemTaken() override { m_log.push_back(std::string(autoCollected ? "auto " : "taken ") + m_name); }
    platform::Point flyToPoint() const override { return {}; }
    platform::View* viewToUnhide() const override { return nullptr; }
    int32_t nodeTag() const override { return tag; }
    void setNodeTag(int32_t t) override { tag = t; }
    std::string spriteName() const override { return "Loot_Coin"; }
    void setSpriteName(std::string) override { }
    // The name doubles as the rising text, which is why some tests name their items "$50" or "+1
    // XP" and then look for a label with that string.
    std::string fadeUpString() const override { return m_name; }
    ccColor3B fadeUpStringColor() const override { return ccWHITE; }
    LLootLayer* lootLayer() const override { return layer; }
    void setLootLayer(LLootLayer* l) override { layer = l; }
    void setAutoCollected(bool a) override { autoCollected = a; }

    // Starts at -1, outside the range from 100 upwards that the tests expect after a drop.
    int32_t tag = -1;
    bool autoCollected = false;
    // A plain back pointer that owns nothing; it is stored for lootLayer() and never followed in
    // this class.
    LLootLayer* layer = nullptr;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

// Fixture for the loot tests. It adds loot frames and loot constants to the town built by the base
// class, and offers two ways of testing: RecordingLoot items dropped straight into the layer, or
// reward dictionaries dropped through the town, which pay into the player's models.
class TownLoot : public TownScreenTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below use its texture and its town.
        TownScreenTest::SetUp();
        // The three names share one 20 x 20 picture, so an item reaches 10 points to each side of
        // its centre. The tap positions in the tests count on that size.
        for (const char* name : { "Loot_Coin", "Loot_Gem", "Loot_XP" })
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
                CCSpriteFrame::frameWithTexture_rect(m_texture, CGRectMake(0, 0, 20, 20)), name);
        // These numbers are what the tests below measure against: the default burst is compared
        // with the loot block, and the 4 seconds to auto-collection explain why one test looks
        // after 3 seconds and again after 4.5.
        ModelWorld::loadDefinitions(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default",
            "seconds_to_auto_persist": 5, "minutes_to_server_data_synch": 10,
            "loot": {"friction": 0.5, "num_bounces": 3, "bounciness": 0.5, "min_jump_height": 20,
                     "max_jump_height": 40, "speed_increase": 0.8, "bounce_duration": 0.4,
                     "seconds_to_auto_collect": 4, "max_jump_dist_x": 60, "max_jump_dist_y": 10,
                     "min_jump_dist_x": 20, "min_jump_dist_y": -10}}])");
        layer = town->isoViewController()->lootLayer();
        ASSERT_NE(layer, nullptr);
    }

    // The caller's list holds its own references, so a test can still read an item's tag whatever
    // the layer has since done with it.
    std::vector<Ref<LLootLayerProtocol>> items(std::initializer_list<const char*> names)
    {
        std::vector<Ref<LLootLayerProtocol>> list;
        for (const char* name : names)
            list.push_back(makeRef<RecordingLoot>(name, log));
        return list;
    }
    // A burst that leaves every item where it fell.
    static LLootLayerExplosionData still()
    {
        // Distances and heights keep the struct's defaults; just the bounce count and duration are
        // set. One bounce of 0.1 s means that stepping the clock by 0.2 s is enough for an
        // unstaggered drop to land.
        LLootLayerExplosionData data;
        data.numBounces = 1;
        data.bounceDuration = 0.1f;
        return data;
    }
    std::vector<int32_t> tags(const std::vector<Ref<LLootLayerProtocol>>& list)
    {
        std::vector<int32_t> result;
        for (const auto& item : list)
            result.push_back(item->nodeTag());
        return result;
    }
    // The batch node may have no child array at all, which counts as zero sprites.
    size_t lyingSprites() const { return layer->batchNode()->children() ? layer->batchNode()->children()->count() : 0; }

    // The game's fonts, as the game installs them (without them a label draws nothing),
    // and the layer running as it does in the shown town, so that its actions play.
    struct ShownWithFonts {
        // Setting up in the constructor and undoing in the destructor means that a failed ASSERT,
        // which returns from the test early, still leaves the layer and removes the fonts. The
        // fonts are installed before the layer enters and removed after it exits, so they are
        // there for as long as it runs.
        explicit ShownWithFonts(LLootLayer* shown)
            : layer(shown)
        {
            CCEngineRenderingServices::install();
            layer->onEnter();
        }
        ~ShownWithFonts()
        {
            layer->onExit();
            platform::Services::remove<CCTextFontServices>();
        }
        LLootLayer* layer;
    };
    // The engine's clock, stepped by hand.
    static void advance(float seconds)
    {
        // Time moves in whole ticks of 1/60 s and the last one is not shortened, so a span that is
        // no multiple of a tick is rounded up. This steps the engine's scheduler directly and does
        // not run the platform's run loop.
        for (; seconds > 0; seconds -= 1 / 60.0f)
            CCScheduler::sharedScheduler()->tick(1 / 60.0f);
    }
    // Looks at the layer's direct children alone. A rising text is a shadow label with its white
    // face as a child, so each text is counted once. The pointers are borrowed and must not be
    // used after the labels have gone.
    std::vector<CCLabelTTF*> risingTexts() const
    {
        std::vector<CCLabelTTF*> texts;
        CCArray* children = layer->children();
        for (uint32_t i = 0; children && i < children->count(); ++i)
            if (auto* label = dynamic_cast<CCLabelTTF*>(children->objectAtIndex(i)))
                texts.push_back(label);
        return texts;
    }

    LLootLayer* layer = nullptr;
    std::vector<std::string> log;
};

TEST_F(TownLoot, TheDefaultBurstComesFromTheGameplayLootConstants)
{
    LLootLayerExplosionData data = LLootLayer::defaultData();
    EXPECT_EQ(data.numBounces, 3);
    EXPECT_FLOAT_EQ(data.bounceDuration, 0.4f);
    EXPECT_FLOAT_EQ(data.maxJumpDistance.x, 60);
    EXPECT_FLOAT_EQ(data.minJumpDistance.y, -10);
    // The loot block above has no key for a first jump height or for a distance increase, and both
    // are expected to come out as 0.
    EXPECT_FLOAT_EQ(data.initialJumpHeight, 0);
    EXPECT_FLOAT_EQ(data.jumpDistanceIncrease, 0);
    EXPECT_TRUE(data.alternateX);
}

TEST_F(TownLoot, FiveItemsStaggerAlternateSidesAndTravelFurther)
{
    LLootLayerExplosionData data;
    // The drawn x travel is pinned: minimum 40, and the maximum 30 grows by 5 per two items to 40.
    data.minJumpDistance = { 40, 6 };
    // The maximum for items 0 to 4 is 30, 30, 35, 35 and 40, never above the minimum of 40, so
    // every item is expected to travel 40 and no random draw disturbs the numbers below. Equal
    // minimum and maximum pin the y travel and the height in the same way.
    data.maxJumpDistance = { 30, 6 };
    data.jumpDistanceIncrease = 5;
    data.minJumpHeight = data.maxJumpHeight = 32;
    data.numBounces = 3;
    data.bounceDuration = 0.5f;
    data.speedIncrease = 0.5f;
    data.friction = 0.5f;
    data.bounciness = 0.25f;
    for (bool stagger : { false, true }) {
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(testing::Message() << "item " << i << (stagger ? " staggered" : ""));
            LLootLayer::DropPlan plan = LLootLayer::planDrop(data, i, 5, stagger);
            // Each item waits 0.1 s longer than the one before, so the fifth starts at 0.4 s;
            // without stagger they all start together.
            EXPECT_FLOAT_EQ(plan.delay, stagger ? 0.1f * float(i) : 0.0f);
            ASSERT_EQ(plan.jumps.size(), 3u);
            // Even items go right and odd ones left. The sign applies to x alone: the y offsets
            // below are the same for both sides.
            const float side = i % 2 ? -1.0f : 1.0f;
            // Friction of 0.5 halves the distance from jump to jump, speedIncrease of 0.5 halves
            // the duration, and bounciness of 0.25 quarters the height: 32, 8, 2.
            const float steps[] = { 1, 0.5f, 0.25f };
            const float durations[] = { 0.5f, 0.25f, 0.125f };
            const float heights[] = { 32, 8, 2 };
            for (size_t j = 0; j < 3; ++j) {
                // The travel is first divided evenly by the three jumps and then shrunk by
                // friction: 13.33, 6.67 and 3.33 points. The item therefore ends about 23.3 points
                // away, not 40.
                EXPECT_FLOAT_EQ(plan.jumps[j].offset.x, side * 40 / 3 * steps[j]);
                EXPECT_FLOAT_EQ(plan.jumps[j].offset.y, 2 * steps[j]);
                EXPECT_FLOAT_EQ(plan.jumps[j].duration, durations[j]);
                EXPECT_FLOAT_EQ(plan.jumps[j].height, heights[j]);
            }
        }
    }
    // A special first jump rises its own height in proportionally less time.
    data.initialJumpHeight = 16;
    LLootLayer::DropPlan plan = LLootLayer::planDrop(data, 0, 1, false);
    EXPECT_FLOAT_EQ(plan.jumps[0].height, 16);
    // That is 0.125 s, against 0.5 s for the ordinary first jump of height 32.
    EXPECT_FLOAT_EQ(plan.jumps[0].duration, 0.5f * 0.5f * 16 / 32);
    // The second jump is worked out from the ordinary height, 32 * 0.25 = 8, not from the special
    // first one, which would give 4.
    EXPECT_FLOAT_EQ(plan.jumps[1].height, 8);
}

TEST_F(TownLoot, TagsContinueAcrossDropsAndStartOverOnlyOnceEverythingWasCollected)
{
    auto first = items({ "a", "b" });
    layer->dropLoot_aroundPoint_withLootExplosionData(first, CGPointMake(300, 300), still());
    EXPECT_EQ(tags(first), (std::vector<int32_t> { 100, 101 }));
    auto second = items({ "c" });
    layer->dropLoot_aroundPoint_withLootExplosionData(second, CGPointMake(300, 300), still());
    EXPECT_EQ(tags(second), (std::vector<int32_t> { 102 }));
    EXPECT_EQ(layer->loot().size(), 3u);
    // The loot is keyed by the tag written as a decimal string.
    EXPECT_EQ(layer->loot().count("102"), 1u);
    EXPECT_TRUE(layer->isEatingTouches());

    // A harvest keeps the counter where it stood.
    layer->harvestAllLootItems();
    EXPECT_TRUE(layer->loot().empty());
    EXPECT_EQ(lyingSprites(), 0u);
    auto third = items({ "d" });
    layer->dropLoot_aroundPoint_withLootExplosionData(third, CGPointMake(300, 300), still());
    // Three items were dropped before the harvest, so the next tag is 100 + 3, even though the
    // layer was empty.
    EXPECT_EQ(tags(third), (std::vector<int32_t> { 103 }));

    // Collecting the last lying item starts the tags over.
    layer->autoCollectAllLootItems();
    auto fourth = items({ "e" });
    layer->dropLoot_aroundPoint_withLootExplosionData(fourth, CGPointMake(300, 300), still());
    EXPECT_EQ(tags(fourth), (std::vector<int32_t> { 100 }));
}

TEST_F(TownLoot, ATapCollectsEveryOverlappingItemTheLastAddedFirstAndMissesGoToTheTown)
{
    // Both items lie on exactly the same spot, so one tap touches both; the third lies 300 points
    // away, out of its reach.
    layer->dropLoot_aroundPoint_withLootExplosionData(items({ "first", "second" }), CGPointMake(300, 300), still());
    layer->dropLoot_aroundPoint_withLootExplosionData(items({ "far" }), CGPointMake(600, 300), still());
    runRefreshes(30); // the short burst has landed
    // Drops the "dropped" entries, so that the comparisons below see nothing but what the taps
    // cause.
    log.clear();

    // Halfway between the two piles the tap finds nothing. The false result tells the caller that
    // the touch was not used, and no item may have changed.
    EXPECT_FALSE(layer->collectLootAtPoint(CGPointMake(450, 300)));
    EXPECT_TRUE(log.empty());
    // Five points off the centre on both axes is still inside the 20 x 20 picture.
    EXPECT_TRUE(layer->collectLootAtPoint(CGPointMake(305, 295)));
    EXPECT_EQ(log, (std::vector<std::string> { "taken second", "taken first" }));
    EXPECT_EQ(layer->loot().size(), 1u);
    EXPECT_EQ(lyingSprites(), 1u);
    // The rising text and the burst stand in the layer.
    EXPECT_GE(layer->children()->count(), 2u);
    EXPECT_TRUE(layer->isEatingTouches());
    runRefreshes(60);
    // Eating touches is a passing state: it holds right after the collecting tap and has ended 60
    // refreshes later, with no further call from the test.
    EXPECT_FALSE(layer->isEatingTouches());
}

TEST_F(TownLoot, AFingerWhereADropIsDrawnInTheWindowCollectsIt)
{
    // As the game shows the town: a landscape window of 480 x 320 points whose scene view
    // shows the director's upright GL view (320 x 480, turned by the director's orientation).
    Ref<platform::Window> window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
    auto sceneView = makeRef<platform::GLSceneView>(platform::Rect::make(0, 0, 480, 320));
    window->addSubview(*sceneView);
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    ASSERT_NE(director, nullptr);
    ASSERT_EQ(director->deviceOrientation(), kCCDeviceOrientationLandscapeLeft);
    // Ties the window, the scene view and the GL view together; the conversion from window points
    // to layer points and the tap below both go through this setup.
    director->setViewHost(EAGLViewHost::hostWithWindow_sceneView_glView(*window, *sceneView, *director->openGLView()));
    layer->onEnter();
    // Undoes the setup on every way out, including a failed ASSERT. It is declared after the
    // window and the scene view and so is destroyed before them, which clears the director's host
    // while both still exist.
    struct Restore {
        LLootLayer* layer;
        CCDirectorIOS* director;
        ~Restore()
        {
            layer->onExit();
            director->setViewHost(nullptr);
            platform::Application::reset();
        }
    } restore { layer, director };

    // Dropped where the layer says the window's point (300, 100) lies, a drop is drawn
    // there: the engine draws a node at its GL point, and the window shows the GL scene
    // upright, y from the top.
    const CGPoint world = layer->layerPointForWindowPoint(platform::Point { 300, 100 });
    layer->dropLoot_aroundPoint_withLootExplosionData(items({ "coin" }), world, still());
    runRefreshes(30);
    ASSERT_EQ(lyingSprites(), 1u);
    auto* sprite = static_cast<CCNode*>(layer->batchNode()->children()->objectAtIndex(0));
    // Half the content size is the sprite's centre in its own space, so the comparison does not
    // depend on the sprite's anchor point.
    const CGPoint gl
        = sprite->convertToWorldSpace(CGPointMake(sprite->contentSize().width / 2, sprite->contentSize().height / 2));
    // GL counts y from the bottom and the window from the top, in a scene 320 points high: window
    // y 100 corresponds to GL y 220.
    const CGPoint drawn = CGPointMake(gl.x, 320 - gl.y);
    EXPECT_NEAR(drawn.x, 300, 1);
    EXPECT_NEAR(drawn.y, 100, 1);

    // A finger on the window where the drop is drawn collects it.
    log.clear();
    // One finger goes down and comes up 0.05 s later at the same place, rounded to whole points.
    auto tap = platform::TouchScript::parse(platform::stringWithFormat("0 down 1 %.0f %.0f\n0.05 up 1 %.0f %.0f\n",
                                                double(drawn.x), double(drawn.y), double(drawn.x), double(drawn.y)),
        "tap");
    ASSERT_TRUE(tap) << tap.error().description();
    const double start = clock.now();
    while (!tap->finished()) {
        // Plays the events due by now, then lets one refresh move the clock on; the loop ends only
        // because the refreshes advance that clock. The tiny addition keeps an event due exactly
        // now from slipping a frame through rounding.
        tap->playUntil(clock.now() - start + 1e-9, *window);
        runRefreshes(1);
    }
    runRefreshes(2);
    // "taken" rather than "auto" shows that the finger collected the coin and not its timer.
    EXPECT_EQ(log, (std::vector<std::string> { "taken coin" }));
    EXPECT_TRUE(layer->loot().empty());
}

TEST_F(TownLoot, ItemsCollectThemselvesAfterTheirTimeWithTheFullAnimation)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    const int64_t before = player->softCash();
    platform::Value pieces = platform::Value::array({ platform::Value::dictionary(
        { { "kind", "soft_currency" }, { "amount", 50 }, { "sprite", "Loot_Coin" }, { "source", "test" } }) });
    town->dropLoot_aroundWorldPoint(pieces, CGPointMake(300, 300));
    ASSERT_EQ(layer->loot().size(), 1u);
    // Holds its own reference, because the layer's map is empty by the time the item is asked how
    // it was collected.
    Ref<LLootLayerProtocol> item = layer->loot().begin()->second;
    LGameTimer::sharedTimer()->startTimer();
    platform::RunLoop::main().runFor(3.0);
    // Dropping pays nothing: after 3 of the 4 seconds the balance is unchanged, and the 50 arrive
    // with the collection.
    EXPECT_EQ(player->softCash(), before);
    platform::RunLoop::main().runFor(1.5);
    EXPECT_TRUE(layer->loot().empty());
    EXPECT_EQ(player->softCash(), before + 50);
    EXPECT_TRUE(dynamic_cast<QVIsoRewardObject&>(*item).autoCollected());
}

TEST_F(TownLoot, AHarvestGrantsEverythingAtOnceWithoutAnimation)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    const int64_t soft = player->softCash();
    const int64_t hard = player->hardCash();
    platform::Value pieces = platform::Value::array(
        { platform::Value::dictionary({ { "kind", "soft_currency" }, { "amount", 25 }, { "sprite", "Loot_Coin" } }),
            platform::Value::dictionary({ { "kind", "hard_currency" }, { "amount", 2 }, { "sprite", "Loot_Gem" } }),
            platform::Value::dictionary({ { "kind", "xp" }, { "amount", 5 }, { "sprite", "Loot_XP" } }) });
    // The test steps no time between this staggered drop and the harvest, so items still waiting
    // for their turn must be granted too.
    town->dropLoot_aroundWorldPoint_stagger(pieces, CGPointMake(300, 300), true);
    ASSERT_EQ(layer->loot().size(), 3u);
    const uint32_t childrenBefore = layer->children()->count();
    town->applicationDidEnterBackground(nullptr);
    EXPECT_TRUE(layer->loot().empty());
    EXPECT_EQ(lyingSprites(), 0u);
    // An unchanged child count means that no rising text or burst was added, unlike after a tap.
    EXPECT_EQ(layer->children()->count(), childrenBefore);
    EXPECT_EQ(player->softCash(), soft + 25);
    EXPECT_EQ(player->hardCash(), hard + 2);
    // The index is not reset by a harvest, so the next item would get tag 103.
    EXPECT_EQ(layer->lootIndex(), 3u);
}

TEST_F(TownLoot, TheRisingTextIsDrawnOverItsShadowWhileItRisesThenGoes)
{
    ShownWithFonts shown { layer };
    layer->dropLoot_aroundPoint_withLootExplosionData(items({ "$50" }), CGPointMake(300, 300), still());
    advance(0.2f);
    ASSERT_TRUE(layer->collectLootAtPoint(CGPointMake(300, 300)));
    // Searches the layer anew on each call, so it gives nullptr once the text is gone instead of
    // an outdated pointer.
    auto risingText = [&]() -> CCLabelTTF* {
        std::vector<CCLabelTTF*> texts = risingTexts();
        return texts.empty() ? nullptr : texts.front();
    };
    CCLabelTTF* text = risingText();
    ASSERT_NE(text, nullptr);
    const float startY = text->position().y;
    // The text starts 10 points above the spot where the item lay.
    EXPECT_FLOAT_EQ(startY, 310);
    advance(0.5f);
    ASSERT_EQ(risingText(), text);
    // Both the shadow and the white face above it carry the text's picture, fully shown.
    auto* face = text->children() ? dynamic_cast<CCLabelTTF*>(text->children()->objectAtIndex(0)) : nullptr;
    ASSERT_NE(face, nullptr);
    // The outer label is the shadow and its first child is the face. Both need their own string
    // and texture, since each draws itself.
    for (CCLabelTTF* label : { text, face }) {
        EXPECT_EQ(label->string(), "$50");
        EXPECT_NE(label->texture(), nullptr);
        EXPECT_GT(label->contentSize().width, 0);
        EXPECT_GT(label->contentSize().height, 0);
        EXPECT_EQ(label->opacity(), 255);
        EXPECT_TRUE(label->visible());
    }
    EXPECT_GT(text->position().y, startY);
    EXPECT_LT(text->position().y, startY + 30);
    advance(1.5f);
    // Two seconds after the tap the label has left the layer, so the earlier text pointer must not
    // be followed from here on.
    EXPECT_EQ(risingText(), nullptr);
}

TEST_F(TownLoot, TextsCollectedTogetherStackIntoLinesAndAFarOneKeepsItsPlace)
{
    ShownWithFonts shown { layer };
    // Three items lying on one spot, collected by one tap: their texts must not cover
    // each other, when they start nor while they rise.
    layer->dropLoot_aroundPoint_withLootExplosionData(items({ "$18", "$18", "+1 XP" }), CGPointMake(300, 300), still());
    layer->dropLoot_aroundPoint_withLootExplosionData(items({ "+2" }), CGPointMake(100, 300), still());
    advance(0.2f);
    ASSERT_TRUE(layer->collectLootAtPoint(CGPointMake(300, 300)));
    // No time passes between the two taps, so all four texts stand at their starting places when
    // they are gathered.
    ASSERT_TRUE(layer->collectLootAtPoint(CGPointMake(100, 300)));
    std::vector<CCLabelTTF*> texts = risingTexts();
    ASSERT_EQ(texts.size(), 4u);
    // Compares each pair once, six pairs for four texts. It reads the labels gathered above, so it
    // may be called only while they are still in the layer.
    auto expectApart = [&] {
        for (size_t a = 0; a < texts.size(); ++a)
            for (size_t b = a + 1; b < texts.size(); ++b)
                EXPECT_FALSE(CGRectIntersectsRect(texts[a]->boundingBox(), texts[b]->boundingBox()))
                    << texts[a]->string() << " covers " << texts[b]->string();
    };
    expectApart();
    // The far one starts where its icon lay, as a lone text does.
    auto far = std::ranges::find_if(texts, [](CCLabelTTF* text) { return text->string() == "+2"; });
    ASSERT_NE(far, texts.end());
    EXPECT_FLOAT_EQ((*far)->position().y, 310);
    advance(0.8f);
    expectApart();
    // Once they are gone, a new text starts on the spot again.
    advance(1.2f);
    EXPECT_TRUE(risingTexts().empty());
    layer->dropLoot_aroundPoint_withLootExplosionData(items({ "$5" }), CGPointMake(300, 300), still());
    advance(0.2f);
    ASSERT_TRUE(layer->collectLootAtPoint(CGPointMake(300, 300)));
    ASSERT_EQ(risingTexts().size(), 1u);
    // Texts that have gone no longer push a new one up: it starts at 310, just like a lone text.
    EXPECT_FLOAT_EQ(risingTexts().front()->position().y, 310);
}

TEST_F(TownLoot, RisingTextsOfEachKind)
{
    LStringTable::sharedStrings()->setStrings(
        platform::Value::dictionary({ { "lootLayer.fadeUpString.xp", "+{amount} XP" } }));
    // The XP text comes from the string table with {amount} filled in, and 1234 appears without a
    // thousands separator. The two currency texts have no entry in the table set here.
    EXPECT_EQ(QVIsoXPRewardObject::withAmount(1234)->fadeUpString(), "+1234 XP");
    EXPECT_EQ(QVIsoSoftRewardObject::withAmount(50)->fadeUpString(), "$50");
    EXPECT_EQ(QVIsoHardRewardObject::withAmount(5)->fadeUpString(), "+5");
}

TEST_F(TownLoot, CurrencyFliesToTheMoneyBarUnlessItIsHidden)
{
    QVMoneyView* bar = town->playerView() ? town->playerView()->moneyView().get() : nullptr;
    ASSERT_NE(bar, nullptr);
    CCNode* hud = QVTownViewController::engineHudLayer();
    ASSERT_NE(hud, nullptr);
    // Counts every node in the HUD layer, so the checks compare with a count taken beforehand
    // rather than with a fixed number.
    auto flying = [&] { return hud->children() ? hud->children()->count() : 0u; };
    platform::Value coin = platform::Value::array(
        { platform::Value::dictionary({ { "kind", "soft_currency" }, { "amount", 10 }, { "sprite", "Loot_Coin" } }) });

    const uint32_t before = flying();
    town->dropLoot_aroundWorldPoint(coin, CGPointMake(300, 300));
    layer->autoCollectAllLootItems();
    ASSERT_EQ(flying(), before + 1);
    CCNode* icon = static_cast<CCNode*>(hud->children()->lastObject());
    EXPECT_EQ(icon->numberOfRunningActions(), 1u); // to the counter, fading, then gone

    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // Read after the first coin was collected, so the final check measures the second coin alone.
    const int64_t soft = player->softCash();
    bar->setHidden(true);
    town->dropLoot_aroundWorldPoint(coin, CGPointMake(300, 300));
    layer->autoCollectAllLootItems();
    // The first icon is still there, as the test has stepped no time, and the hidden bar adds no
    // second one. The money is paid all the same.
    EXPECT_EQ(flying(), before + 1);
    EXPECT_EQ(player->softCash(), soft + 10);
}

} // namespace

namespace {

TEST_F(TownLoot, AStoreItemLiesAsLootOnlyWhenTheCatalogueSellsIt)
{
    // The store classes are registered before the data is loaded, because each entry names its
    // class by string.
    LStore::registerStoreClasses();
    LStore::initSingletonWithData(platform::parseJSON(R"([
        {"class": "currency", "identifier": "soft_currency", "is_default": 1},
        {"class": "category", "identifier": "town_decoration"},
        {"class": "item", "identifier": "deco_tree", "category_name": "town_decoration",
         "price": {"value": 20, "currency": "soft_currency"}}])")
                                      .value());
    QVStoreCatalogueServices::registerServices();
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    struct Case {
        const char* identifier;
        size_t lying;
        uint64_t heldAfterTaking;
    };
    // The first identifier is in the catalogue above: it lies as loot and is held once after
    // taking. The second is not, so nothing is dropped, the collection has nothing to collect, and
    // the inventory stays at zero.
    for (const Case& c : { Case { "deco_tree", 1, 1 }, Case { "deco_unknown", 0, 0 } }) {
        platform::Value pieces = platform::Value::array({ platform::Value::dictionary(
            { { "kind", "store_item" }, { "store_item_id", c.identifier }, { "sprite", "Loot_Coin" } }) });
        town->dropLoot_aroundWorldPoint(pieces, CGPointMake(300, 300));
        ASSERT_EQ(layer->loot().size(), c.lying) << c.identifier;
        layer->autoCollectAllLootItems();
        // Leaves time for the taking to play out before the inventory is read.
        runRefreshes(240);
        EXPECT_EQ(inventory->countForStoreObject(c.identifier), c.heldAfterTaking) << c.identifier;
    }
    // The store is a singleton and would otherwise stay in place for the tests that follow.
    LStore::purgeSharedStore();
}

} // namespace
