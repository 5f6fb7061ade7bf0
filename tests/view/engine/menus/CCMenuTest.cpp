/*
 * Tests menus mostly by playing touches. A touch enters at the GL view, is dispatched to the menu,
 * which claims it if it hits an item, follows it from item to item and activates the one under it
 * at the end; each fixture item then adds its name to a shared list that the tests compare.
 * Between touches a menu must be back in its waiting state, and several tests check the ways to
 * get there. Layout, toggle, label and font behaviour is checked by calling menus and items
 * directly. Plain nodes with a size, text and colour take the place of real labels and sprites, so
 * no font or texture is loaded.
 */
#include "support/DirectorTestSupport.h"

#include "platform/foundation/Assert.h"
#include "view/engine/labels/CCLabelProtocol.h"
#include "view/engine/layers/CCLayer.h"
#include "view/engine/menus/CCMenu.h"
#include "view/engine/menus/CCMenuItemAtlasFont.h"
#include "view/engine/menus/CCMenuItemFont.h"
#include "view/engine/menus/CCMenuItemImage.h"
#include "view/engine/menus/CCMenuItemLabel.h"
#include "view/engine/menus/CCMenuItemSprite.h"
#include "view/engine/menus/CCMenuItemToggle.h"
#include "view/engine/nodes/CCRGBAProtocol.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// A text node of 10 points per character by 20: what labels offer menu items.
class TextNode : public CCNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    // Goes through setString() so that the size matches the text from the start.
    explicit TextNode(std::string text) { setString(std::move(text)); }
    void setString(const std::string& text) override
    {
        m_text = text;
        // The size follows the text, so "Start" is 50 x 20 and "Go" is 20 x 20. Label items are
        // expected to take over this size.
        setContentSize(CGSizeMake(10.0f * float(text.size()), 20));
    }
    std::string string() const override { return m_text; }
    void setColor(ccColor3B color) override { m_color = color; }
    ccColor3B color() const override { return m_color; }
    void setOpacity(uint8_t opacity) override { m_opacity = opacity; }
    uint8_t opacity() const override { return m_opacity; }

    std::string m_text;
    std::string source; // what made it
    ccColor3B m_color = ccWHITE;
    uint8_t m_opacity = 255;
};

Ref<TextNode> image(const std::string& name, float width = 100, float height = 40)
{
    Ref<TextNode> node = makeRef<TextNode>(name);
    // Replaces the size taken from the name: "play" would otherwise be 40 x 20. A later
    // setString() would bring the text size back.
    node->setContentSize(CGSizeMake(width, height));
    return node;
}

// A standard layer that records the touch sets it is given.
class TouchLayer : public CCLayer {
public:
    void ccTouchesBegan_withEvent(const CCTouchSet&, platform::Object*) override { trace.push_back("layer:began"); }
    void ccTouchesEnded_withEvent(const CCTouchSet&, platform::Object*) override { trace.push_back("layer:ended"); }
    std::vector<std::string> trace;
};

} // namespace

class Engine_CCMenu : public DirectorTest {
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        makeDirector(true, 2);
        scene = CCScene::node();
    }

    // A sprite item of 100 x 40 points at a position relative to the menu's centre.
    Ref<CCMenuItemSprite> item(const std::string& name, CGPoint position)
    {
        // The block copies the name, because the parameter is only a reference and the item is
        // activated long after this call. It also holds the fixture by plain pointer, so the item
        // must not be activated once the test is over.
        Ref<CCMenuItemSprite> made = CCMenuItemSprite::itemFromNormalSprite_selectedSprite_block(
            image(name), image(name + "-selected"), [this, name](platform::Object*) { activated.push_back(name); });
        made->setPosition(position);
        return made;
    }
    void start(const Ref<CCNode>& node)
    {
        // The node is in the scene before the scene runs, and one refresh passes before the first
        // touch. Call this once per test; a later menu can be added straight to the running scene.
        scene->addChild(node);
        CCDirector::currentDirector()->runWithScene(scene);
        runRefreshes(1);
    }
    EAGLView& view() { return *CCDirector::currentDirector()->openGLView(); }
    // Touch phases through the GL view, at landscape points.
    Ref<CCTouch> begin(CGPoint p)
    {
        // Keep the returned touch and pass it to move() and end(): the phases of one gesture must
        // share one object for the menu to recognise the touch it claimed.
        Ref<CCTouch> touch = touchAtGL(p);
        view().touchesBegan_withEvent(CCTouchSet { touch }, nullptr);
        return touch;
    }
    void move(CCTouch& touch, CGPoint p)
    {
        // Changes the location in the touch itself, so a following end() happens at the last place
        // moved to.
        moveTouchToGL(touch, p);
        view().touchesMoved_withEvent(CCTouchSet { Ref<CCTouch>(touch) }, nullptr);
    }
    void end(CCTouch& touch) { view().touchesEnded_withEvent(CCTouchSet { Ref<CCTouch>(touch) }, nullptr); }

    Ref<CCScene> scene;
    // Names in order of activation. Tests clear it between gestures when they want to see just the
    // last one.
    std::vector<std::string> activated;
};

TEST_F(Engine_CCMenu, ActivatesAnItemOnlyWhenTheTouchEndsOnIt)
{
    // The menu sits at the window's centre (240, 160); items are placed from there.
    Ref<CCMenuItemSprite> play = item("play", ccp(0, 0)), quit = item("quit", ccp(0, -60));
    Ref<CCMenu> menu = CCMenu::menuWithItems({ play, quit });
    start(menu);

    Ref<CCTouch> tap = begin(ccp(240, 160));
    EXPECT_TRUE(play->isSelected());
    EXPECT_TRUE(play->selectedImage()->visible());
    end(*tap);
    EXPECT_FALSE(play->isSelected());
    EXPECT_EQ(activated, (std::vector<std::string> { "play" }));

    // Off the item before the end: nothing; back on it: activated.
    activated.clear();
    Ref<CCTouch> slide = begin(ccp(240, 160));
    // Selection moves with the finger: "quit" covers x 190-290, y 80-120, so this point selects it
    // although the touch began on "play".
    move(*slide, ccp(240, 100));
    EXPECT_FALSE(play->isSelected());
    EXPECT_TRUE(quit->isSelected());
    move(*slide, ccp(400, 300));
    EXPECT_FALSE(quit->isSelected());
    // Ending over nothing activates nothing, yet must still finish the tracking, or the next touch
    // would find the menu busy.
    end(*slide);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);

    Ref<CCTouch> back = begin(ccp(240, 160));
    // Sliding off every item does not give up the touch. The menu keeps tracking it, which is what
    // lets it return to the item.
    move(*back, ccp(400, 300));
    move(*back, ccp(285, 175)); // near the item's corner, still inside
    end(*back);
    EXPECT_EQ(activated, (std::vector<std::string> { "play" }));
}

TEST_F(Engine_CCMenu, MenuClaimsAndSwallowsAheadOfLayersButPassesMissedTouches)
{
    Ref<CCMenu> menu = CCMenu::menuWithItems({ item("play", ccp(0, 0)) });
    Ref<TouchLayer> layer = makeRef<TouchLayer>();
    layer->setIsTouchEnabled(true);
    scene->addChild(layer); // added first, but menus come before standard handlers
    start(menu);

    // Claiming the touch hides all of it from the layer, the end as well as the beginning.
    end(*begin(ccp(240, 160)));
    EXPECT_EQ(activated, (std::vector<std::string> { "play" }));
    EXPECT_TRUE(layer->trace.empty());

    // Far from the only item, so the menu declines and the layer gets both phases.
    end(*begin(ccp(20, 20)));
    EXPECT_EQ(activated.size(), 1u);
    EXPECT_EQ(layer->trace, (std::vector<std::string> { "layer:began", "layer:ended" }));
}

TEST_F(Engine_CCMenu, HiddenMenusDisabledItemsAndOverlapsDecideWhatIsHit)
{
    // The items cover x 190-290 and 210-310, so a touch at x 270 is inside both and the order of
    // children has to decide.
    Ref<CCMenuItemSprite> first = item("first", ccp(0, 0)), second = item("second", ccp(20, 0));
    Ref<CCNode> holder = CCNode::node();
    Ref<CCMenu> menu = CCMenu::menuWithItems({ first, second });
    holder->addChild(menu);
    start(holder);

    // Of two overlapping items the earlier child wins.
    end(*begin(ccp(270, 160)));
    EXPECT_EQ(activated, (std::vector<std::string> { "first" }));

    // A disabled item is skipped; with a disabled image it shows only that image.
    first->setDisabledImage(image("first-disabled"));
    first->setIsEnabled(false);
    EXPECT_FALSE(first->normalImage()->visible());
    EXPECT_TRUE(first->disabledImage()->visible());
    end(*begin(ccp(270, 160)));
    EXPECT_EQ(activated, (std::vector<std::string> { "first", "second" }));

    // A menu whose parent is hidden claims nothing.
    holder->setVisible(false);
    Ref<CCTouch> ignored = begin(ccp(270, 160));
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);
    end(*ignored);
    EXPECT_EQ(activated.size(), 2u);
}

TEST_F(Engine_CCMenu, TouchEndingWhileDispatchIsOffLeavesTheMenuReady)
{
    Ref<CCMenuItemSprite> play = item("play", ccp(0, 0));
    Ref<CCMenu> menu = CCMenu::menuWithItems({ play });
    start(menu);

    Ref<CCTouch> tap = begin(ccp(240, 160));
    // Switched off after the menu has claimed the touch, so the end arrives while normal delivery
    // is stopped. The menu must drop the selection without activating the item.
    CCTouchDispatcher::sharedDispatcher().setDispatchEvents(false); // a scene transition began
    end(*tap);
    EXPECT_TRUE(activated.empty());
    EXPECT_FALSE(play->isSelected());
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);

    CCTouchDispatcher::sharedDispatcher().setDispatchEvents(true);
    // A fresh tap proves that the menu really accepts touches again, beyond what its state
    // reports.
    end(*begin(ccp(240, 160)));
    EXPECT_EQ(activated, (std::vector<std::string> { "play" }));
}

TEST_F(Engine_CCMenu, LeavingTheSceneWhileTrackingResetsTheMenu)
{
    Ref<CCMenuItemSprite> play = item("play", ccp(0, 0));
    Ref<CCMenu> menu = CCMenu::menuWithItems({ play });
    start(menu);
    // This touch is never ended, so the reset checked below can come only from onExit().
    begin(ccp(240, 160));
    menu->onExit();
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);
    EXPECT_EQ(menu->selectedItem(), nullptr);
    EXPECT_FALSE(play->isSelected());
}

TEST_F(Engine_CCMenu, EdgesBelongToTheItemTheyStartAsInTheHalfOpenRectangleTest)
{
    // Two items of 100 x 40 edge to edge: "left" spans x 190-290, "right" 290-390,
    // both y 140-180.
    Ref<CCMenu> menu = CCMenu::menuWithItems({ item("left", ccp(0, 0)), item("right", ccp(100, 0)) });
    start(menu);
    struct Case {
        CGPoint touch;
        std::vector<std::string> activated;
    };
    // Left and bottom edges belong to an item, right and top edges do not. At x 290 the left item
    // is asked first but no longer contains the point, so the right one gets it; if both edges
    // counted, the earlier child would win.
    const Case cases[] = {
        { ccp(290, 160), { "right" } }, // the shared edge: the right item's left edge
        { ccp(190, 140), { "left" } }, // the left item's bottom left corner
        { ccp(390, 160), {} }, // the right item's right edge
        { ccp(240, 180), {} }, // the top edge
    };
    for (const Case& c : cases) {
        activated.clear();
        Ref<CCTouch> tap = begin(c.touch);
        // A missed touch was never claimed, so there is nothing to end and the list stays empty.
        if (menu->state() == kCCMenuStateTrackingTouch)
            end(*tap);
        EXPECT_EQ(activated, c.activated) << c.touch.x << ", " << c.touch.y;
    }
}

namespace {

// An item that records, for each step, the menu's state at the time.
class RecordingItem : public CCMenuItem {
public:
    // A plain pointer, since the menu already owns the item and a counted reference back would
    // keep both alive. Set it before the first touch: both overrides read the menu's state through
    // it.
    CCMenu* menu = nullptr;
    std::function<void()> onActivate;
    std::vector<std::string> steps;
    void unselected() override
    {
        // The base class goes first so that the selected flag is already cleared when the step is
        // recorded.
        CCMenuItem::unselected();
        steps.push_back(std::string("unselected:") + (menu->state() == kCCMenuStateWaiting ? "waiting" : "tracking"));
    }
    void activate() override
    {
        // Recorded before the callback runs, because the callback may remove the menu, and leaving
        // the scene puts its state back to waiting.
        steps.push_back(std::string("activate:") + (menu->state() == kCCMenuStateWaiting ? "waiting" : "tracking"));
        if (onActivate)
            onActivate();
    }
};

} // namespace

TEST_F(Engine_CCMenu, TouchEndUnselectsAndActivatesBeforeWaitingAgainAndOnlyOnce)
{
    // The order matters: the first round starts the scene through start(), and the second adds its
    // menu to the scene that is by then running.
    for (bool removesMenu : { false, true }) {
        SCOPED_TRACE(removesMenu ? "activation removes the menu" : "plain activation");
        Ref<RecordingItem> recorder = makeRef<RecordingItem>();
        recorder->setContentSize(CGSizeMake(100, 40));
        Ref<CCMenu> menu = CCMenu::menuWithItems({ recorder });
        recorder->menu = menu.get();
        // Captures the local by reference. A copy of the counted reference, stored in an item the
        // menu owns, would keep the menu alive for good. The local outlives the call, as the touch
        // ends within this round.
        if (removesMenu)
            recorder->onActivate = [&menu] { menu->removeFromParentAndCleanup(true); };
        if (removesMenu)
            scene->addChild(menu);
        else
            start(menu);

        Ref<CCTouch> tap = begin(ccp(240, 160));
        ASSERT_TRUE(recorder->isSelected());
        end(*tap);
        // Comparing the whole list also rules out repeats: when the callback removes the menu, its
        // exit must not unselect the item a second time.
        EXPECT_EQ(recorder->steps, (std::vector<std::string> { "unselected:tracking", "activate:tracking" }));
        EXPECT_EQ(menu->state(), kCCMenuStateWaiting);
        EXPECT_FALSE(recorder->isSelected());
        EXPECT_EQ(menu->parent(), removesMenu ? nullptr : scene.get());
        // Takes the first round's menu out of the scene; its item lies at the same centre and
        // would compete for the next round's touch.
        menu->removeFromParentAndCleanup(true);
    }
}

TEST_F(Engine_CCMenu, ToggleCyclesItsSubItemsBeforeCallingBack)
{
    std::vector<uint32_t> seen;
    Ref<CCMenuItemToggle> toggle;
    // The block captures the variable by reference because it is still empty while the toggle is
    // being made; a copy would stay null.
    toggle = CCMenuItemToggle::itemWithBlock_items([&](platform::Object*) { seen.push_back(toggle->selectedIndex()); },
        { item("a", CGPointZero), item("b", CGPointZero), item("c", CGPointZero) });
    EXPECT_EQ(toggle->selectedIndex(), 0u);
    EXPECT_EQ(toggle->contentSize(), CGSizeMake(100, 40));
    // Half of 100 x 40: the shown sub-item is centred in the toggle, whose size is taken from it.
    EXPECT_EQ(toggle->selectedItem()->position(), ccp(50, 20));
    for (int i = 0; i < 3; ++i)
        toggle->activate();
    // The index moves on before the callback, so the first call sees 1 rather than 0, and the
    // third has wrapped round to 0.
    EXPECT_EQ(seen, (std::vector<uint32_t> { 1, 2, 0 }));
    EXPECT_EQ(toggle->getChildByTag(kCCCurrentItemTag), toggle->subItems()[0].get());

    toggle->setIsEnabled(false);
    toggle->activate();
    EXPECT_EQ(seen.size(), 3u);
    // Index 0 is showing, so this checks that disabling also reaches sub-items that are not on
    // screen.
    EXPECT_FALSE(toggle->subItems()[2]->isEnabled());
}

TEST_F(Engine_CCMenu, LayoutsPlaceItemsAroundTheCentre)
{
    std::vector<Ref<CCMenuItem>> items;
    for (int i = 0; i < 3; ++i) {
        Ref<CCMenuItem> plain = CCMenuItem::itemWithBlock({});
        plain->setContentSize(CGSizeMake(50, 20));
        items.push_back(plain);
    }
    Ref<CCMenu> menu = CCMenu::menuWithItems(items);

    // The numbers are items per row. Two rows of 20 with a gap of 5 make 45, whose half is cut to
    // 22. The first row's centre is 22 - 10 = 12 and the next is 25 lower, at -13. Across, a row
    // of two divides the 480 points at 160 and 320, which is -80 and 80 from the centre; a row of
    // one sits at 0.
    menu->alignItemsInColumns({ 2, 1 });
    EXPECT_EQ(items[0]->position(), ccp(480 / 3.0f - 240, 12));
    EXPECT_EQ(items[1]->position(), ccp(2 * 480 / 3.0f - 240, 12));
    EXPECT_EQ(items[2]->position(), ccp(0, -13));
    // The rows must add up to exactly the number of items: { 2 } leaves one of the three unplaced,
    // and { 2, 2 } asks for a fourth.
    EXPECT_THROW(menu->alignItemsInColumns({ 2 }), platform::AssertionFailedException);
    EXPECT_THROW(menu->alignItemsInColumns({ 2, 2 }), platform::AssertionFailedException);

    menu->alignItemsVertically(); // total 20 * 3 + 5 * 2 = 70
    // Starts from half the total, 35, less half an item, 10. Each following item is 20 + 5 = 25
    // lower, so the last is at -25.
    EXPECT_EQ(items[0]->position(), ccp(0, 25));
    EXPECT_EQ(items[2]->position(), ccp(0, -25));
    menu->alignItemsHorizontallyWithPadding(10); // total 170
    // Half of 170 to the left is -85, plus half an item, 25, gives -60; steps of 50 + 10 = 60 lead
    // to 0 and 60.
    EXPECT_EQ(items[0]->position(), ccp(-60, 0));
    EXPECT_EQ(items[2]->position(), ccp(60, 0));

    // A menu takes only menu items as children.
    EXPECT_THROW(menu->addChild(CCNode::node()), platform::AssertionFailedException);
}

TEST_F(Engine_CCMenu, LabelItemZoomsFromItsRememberedScaleAndGreysWhenDisabled)
{
    Ref<TextNode> text = makeRef<TextNode>("Start");
    text->setColor(ccc3(250, 200, 10));
    Ref<CCMenuItemLabel> label = CCMenuItemLabel::itemWithLabel(text);
    EXPECT_EQ(label->contentSize(), CGSizeMake(50, 20));
    start(CCMenu::menuWithItems({ label }));

    label->selected();
    // Enough refreshes for the zoom to finish.
    runRefreshes(12);
    EXPECT_FLOAT_EQ(label->scale(), 1.2f);
    label->unselected();
    runRefreshes(2); // part way back
    // Selected again while still larger than normal. The item must keep 1.0 as its base; taking
    // the current scale, say 1.1, would make it grow to 1.32 and further with each quick tap.
    label->selected();
    EXPECT_FLOAT_EQ(label->originalScale(), 1.0f);
    runRefreshes(12);
    EXPECT_FLOAT_EQ(label->scale(), 1.2f);
    label->activate();
    // Activation puts the scale back at once, with no refresh in between.
    EXPECT_FLOAT_EQ(label->scale(), 1.0f);

    // The label's own colour has to be saved before the grey replaces it, so that enabling the
    // item can bring it back.
    label->setIsEnabled(false);
    EXPECT_EQ(text->color(), ccc3(126, 126, 126));
    label->setIsEnabled(true);
    EXPECT_EQ(text->color(), ccc3(250, 200, 10));
    label->setString("Go");
    EXPECT_EQ(label->contentSize(), CGSizeMake(20, 20));
}

TEST_F(Engine_CCMenu, FontAtlasAndImageItemsMakeTheirNodesThroughTheRenderingSide)
{
    std::vector<std::string> made;
    // Each hook notes what was asked for and returns a plain node, so the test sees the exact
    // requests the items make.
    TestRenderingServices& services = TestRenderingServices::install();
    services.ttf = [&](const std::string& text, const std::string& font, float size) {
        made.push_back("ttf " + text + " " + font + " " + std::to_string(int(size)));
        return Ref<CCNode>(makeRef<TextNode>(text));
    };
    services.atlas = [&](const std::string& text, const std::string& file, uint32_t w, uint32_t h, uint32_t first) {
        made.push_back("atlas " + text + " " + file + " " + std::to_string(w) + "x" + std::to_string(h) + " "
            + std::to_string(first));
        return Ref<CCNode>(makeRef<TextNode>(text));
    };
    services.sprite = [&](const std::string& file) {
        made.push_back("sprite " + file);
        return Ref<CCNode>(image(file));
    };

    // The size is shared by font items made later, not set on one item, which is why it is changed
    // again at the end.
    CCMenuItemFont::setFontSize(24);
    Ref<CCMenuItemFont> font = CCMenuItemFont::itemFromString("Play");
    // A new font name means a new label: the second request repeats the text and the size with the
    // new name.
    font->setFontNameObj("Helvetica");
    EXPECT_EQ(static_cast<TextNode*>(font->label())->string(), "Play");
    // The item itself is not kept, as only the request counts. The first character is passed on as
    // its code, so '0' appears as 48.
    CCMenuItemAtlasFont::itemFromString_charMapFile_itemWidth_itemHeight_startCharMap("12", "digits.png", 16, 24, '0');
    Ref<CCMenuItemImage> picture = CCMenuItemImage::itemFromNormalImage_selectedImage("on.png", "");
    EXPECT_EQ(picture->selectedImage(), nullptr);
    EXPECT_EQ(made,
        (std::vector<std::string> {
            "ttf Play Marker Felt 24", "ttf Play Helvetica 24", "atlas 12 digits.png 16x24 48", "sprite on.png" }));
    EXPECT_THROW(CCMenuItemFont::itemFromString(""), platform::AssertionFailedException);
    CCMenuItemFont::setFontSize(32);
}
