/*
 * Runs three scenes one after another on a single HudRun stage: a paged list of cells, a menu of
 * GL sprites, and a frame animation in an image view. A scene names itself with beginScene(), puts
 * its objects on the overlay or the scene layer, then alternates runTo() with printed state and
 * PNGs, and clears up with endScene(). The helper classes print through the same HudRun, so their
 * lines carry the scene's time. A scene returns 0 on success and 1 on failure, and a failure ends
 * the sequence.
 */
#include "ListScenes.h"

#include "HudProbe.h"
#include "HudRun.h"

#include "base/network/resources/LResourceCache.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/QVContentFile.h"
#include "platform/foundation/Format.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/menus/CCMenuItemSprite.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/QVItemListView.h"
#include "view/widgets/QVTapMenu.h"
#include "view/widgets/QVUIKitAnimation.h"
#include "view/world/view/LGDirectorGLView.h"

#include <cstdio>

namespace {

// ---- item list

constexpr const char* kItemNames[] = { "Acorn", "Bell", "Clover", "Daisy", "Ember", "Fern", "Gourd" };

// Feeds the list seven cells and prints what it does with its pages. It keeps a reference to the
// HudRun, which must outlive it.
class HudItemListDelegate final : public platform::Object, public QVItemListViewDelegate {
public:
    explicit HudItemListDelegate(HudRun& run)
        : m_run(run)
    {
    }
    int32_t numElements(QVItemListView&) override { return 7; }
    std::string cellNibName(QVItemListView&) override { return "QVSampleItemCell"; }
    bool centerElementsIfSinglePage(QVItemListView&) override { return true; }
    void configureCell_cell_atIndex_inPage(
        QVItemListView&, platform::View& cell, int32_t index, QVSimplePageView&) override
    {
        // The layout's views are found by tag: 1 the frame, 2 the picture, 3 the label. A tag that
        // is missing or on another kind of view gives null, and that part is left as it is.
        if (auto* label = dynamic_cast<platform::Label*>(cell.viewWithTag(3)))
            label->setText(kItemNames[index % 7]);
        if (auto* frame = dynamic_cast<LFrame*>(cell.viewWithTag(1))) {
            // Runs from 0 to 6/7, so each cell gets its own shade and the colours stay within
            // range: red rises from 0.75 to about 0.96 while green falls from 0.9 to about 0.64.
            // Cell 3 gets about 0.86 and 0.77.
            float hue = float(index) / 7;
            frame->setFrameBackgroundColor(platform::Color { 0.75f + 0.25f * hue, 0.9f - 0.3f * hue, 0.7f, 1 });
            frame->borderColor = platform::Color { 0.3f, 0.25f, 0.2f, 1 };
        }
        if (auto* icon = dynamic_cast<platform::ImageView*>(cell.viewWithTag(2)))
            icon->setImage(UIImage::assetImageNamed(index % 2 ? "Sparkle_02" : "Hoplin_01"));
    }
    bool respondsToDidTileItemListPages() const override { return true; }
    void didTileItemListPages(QVItemListView& list) override
    {
        std::string pages;
        for (const auto& [index, page] : list.pagingView()->activePages())
            pages += platform::stringWithFormat(" %d", index);
        std::string line = platform::stringWithFormat(
            "tiled: centred page %d, live pages%@, cells on it", list.centeredPageIndex(), pages);
        for (const Ref<platform::View>& cell : list.centeredItems()) {
            if (auto* label = dynamic_cast<platform::Label*>(cell->viewWithTag(3)))
                line += " " + label->text();
        }
        // Prints only when the pages or cells differ from the last report, so repeated tiling with
        // the same result during a scroll adds no lines.
        if (line != m_last)
            m_run.print(line);
        m_last = line;
    }
    bool respondsToDisablingCell() const override { return true; }
    void disablingCell_cell_atIndex_inPage(
        QVItemListView&, platform::View&, int32_t index, QVSimplePageView& page) override
    {
        m_run.print(platform::stringWithFormat("page %d went idle: cell %d let go", page.pageIndex(), index));
    }

private:
    HudRun& m_run;
    std::string m_last;
};

// A finger drags the list a page to the left and lifts slowly (no fling).
constexpr const char* kItemListDrag = R"(0.50 down 1 330 160
0.55 move 1 310 160
0.60 move 1 280 160
0.65 move 1 250 160
0.70 move 1 220 160
0.75 move 1 190 160
0.80 move 1 150 160
0.85 move 1 130 160
1.00 up 1 130 160
)";

// ---- tap menu

class HudTownTap final : public platform::Object {
public:
    explicit HudTownTap(HudRun& run)
        : m_run(run)
    {
    }
    void tapped(platform::GestureRecognizer& recognizer)
    {
        // Other states of the recogniser are passed over; only a finished tap is reported.
        if (recognizer.state() != platform::GestureRecognizerState::Recognized)
            return;
        // GL counts y upwards, so on a view 320 points high a tap at 240, 60 is printed as 240,
        // 260.
        CGPoint point = CCDirector::sharedDirector()->convertToGL(LGDirectorGLView::locationOf(recognizer));
        m_run.print(platform::stringWithFormat("town: tap at GL %.0f %.0f", double(point.x), double(point.y)));
    }

private:
    HudRun& m_run;
};

// A sprite of a UI asset, or a plain square of the colour when the asset is missing.
Ref<CCSprite> hudSprite(const std::string& name, platform::Color4B colour)
{
    if (Ref<CCSprite> sprite = CCSpriteAsset::spriteFromAssetName(name))
        return sprite;
    std::vector<uint8_t> pixels;
    // Four bytes a pixel, in the order red, green, blue, alpha: 48 x 48 x 4 = 9216 bytes.
    for (int i = 0; i < 48 * 48; ++i)
        pixels.insert(pixels.end(), { colour.r, colour.g, colour.b, colour.a });
    auto image = makeRef<platform::Image>(48, 48, std::move(pixels));
    return CCSprite::spriteWithCGImage_key(image.get(), "hud-square-" + name);
}

Ref<CCMenuItemSprite> hudMenuItem(HudRun& run, const std::string& label, const std::string& asset, CGPoint at)
{
    Ref<CCSprite> normal = hudSprite(asset, { 240, 220, 90, 255 });
    Ref<CCSprite> disabled = hudSprite(asset, { 120, 120, 120, 255 });
    // 90 of 255 makes the disabled look faint as well as grey when the asset is missing.
    disabled->setOpacity(90);
    // The block outlives this call, so it copies the label; the run is held by reference and must
    // outlive the item.
    Ref<CCMenuItemSprite> item = CCMenuItemSprite::itemFromNormalSprite_selectedSprite_disabledSprite_block(normal,
        hudSprite(asset, { 255, 255, 255, 255 }), disabled,
        [&run, label](platform::Object*) { run.print("menu: " + label + " triggered"); });
    item->setPosition(at);
    // A fallback square of 48 grows to about 67 across, so items placed 100 apart do not touch.
    item->setScale(1.4f);
    return item;
}

// Taps on the enabled item, the disabled one, where the hidden one is, and on open ground.
constexpr const char* kTapMenuTaps = R"(0.30 down 1 140 160
0.35 up 1 140 160
0.70 down 1 240 160
0.75 up 1 240 160
1.10 down 1 340 160
1.15 up 1 340 160
1.50 down 1 240 60
1.55 up 1 240 60
)";

} // namespace

int runItemListScene(HudRun& run)
{
    run.beginScene("item list: seven cells, three a page, the neighbours previewed");
    Ref<HudItemListDelegate> delegate = makeRef<HudItemListDelegate>(run);
    Ref<QVItemListView> list = makeRef<QVItemListView>(platform::Rect::make(40, 100, 400, 120));
    run.overlay().addSubview(*list);
    // The delegate goes in as a plain pointer; the local reference keeps it alive while the scene
    // runs.
    list->completeSetup_preview(delegate.get(), 0.2f);
    list->enableScrollingInPagingPreviewArea(true);
    run.print(platform::stringWithFormat("%d cells a page, %d pages, page %.0f x %.0f", list->numElementsPerPage(),
        list->numExpectedPages(), double(list->pagingView()->frame().size.width),
        double(list->pagingView()->frame().size.height)));
    // No cells a page is taken as the sign that the cell layout is missing, and the later steps
    // would have nothing to show.
    if (list->numElementsPerPage() == 0) {
        std::fprintf(stderr, "qv-hud: the cell layout QVSampleItemCell did not load (is QUILLVALE_BUNDLE set?)\n");
        return 1;
    }
    run.runTo(0.4);
    if (!run.png("list-page0"))
        return 1;
    auto drag = platform::TouchScript::parse(kItemListDrag, "item-list.touches");
    // The drag goes from x 330 to 130, 200 points to the left, between 0.50 and 0.85, so this PNG
    // falls in the middle of it.
    run.runTo(0.7, &*drag);
    if (!run.png("list-dragging"))
        return 1;
    // The finger rests at 130 from 0.85 until it lifts at 1.00. The offset printed here is
    // therefore the held one, and the one printed at 2.0 is where the list came to rest by itself.
    run.runTo(0.95, &*drag);
    run.print(platform::stringWithFormat("finger held at offset %.0f", double(list->pagingView()->contentOffset().x)));
    run.runTo(2.0, &*drag);
    run.print(platform::stringWithFormat("settled at offset %.0f", double(list->pagingView()->contentOffset().x)));
    if (!run.png("list-page1"))
        return 1;
    // Seven cells at three a page make three pages, 0 to 2, so a step of 5 either way asks for a
    // page beyond the end. The page printed after each call shows where the list stopped.
    list->advancePage(5);
    run.print(platform::stringWithFormat(
        "advance +5: page %d, on the last page %@", list->centeredPageIndex(), list->isOnLastPage() ? "yes" : "no"));
    run.runTo(2.3);
    if (!run.png("list-last-page"))
        return 1;
    list->advancePage(-5);
    run.print(platform::stringWithFormat("advance -5: page %d", list->centeredPageIndex()));
    run.endScene();
    return 0;
}

int runTapMenuScene(HudRun& run)
{
    run.beginScene("tap menu on the GL view");
    platform::GLSceneView* glView = LGDirectorGLView::sceneView();
    if (!glView) {
        std::fprintf(stderr, "qv-hud: no GL view\n");
        return 1;
    }

    // Items are placed in GL points and taps in window points. At y 160 the two agree on a view
    // 320 points high, so the taps at x 140, 240 and 340 land on the three items.
    Ref<CCMenuItemSprite> move = hudMenuItem(run, "Move", "Hoplin_01", ccp(140, 160));
    Ref<CCMenuItemSprite> sell = hudMenuItem(run, "Sell", "Sparkle_02", ccp(240, 160));
    sell->setIsEnabled(false);
    Ref<CCMenuItemSprite> hidden = hudMenuItem(run, "Hidden", "Sparkle_01", ccp(340, 160));
    hidden->setVisible(false);
    Ref<QVTapMenu> menu = QVTapMenu::menuWithItems({ move, sell, hidden });
    menu->setPosition(CGPointZero);
    run.sceneLayer().addChild(menu);
    // Read while the menu is on stage, to compare with the same question after its removal below.
    run.print(platform::stringWithFormat("menu on stage: recogniser on the GL view %@, click sound %d",
        menu->tapRecognizer() && menu->tapRecognizer()->view() == glView ? "yes" : "no", menu->clickSound()));
    // The town's own tap, after the menu's: the menu is asked first, and the taps it
    // refuses go to the town.
    Ref<HudTownTap> town = makeRef<HudTownTap>(run);
    Ref<platform::TapGestureRecognizer> townTap = makeRef<platform::TapGestureRecognizer>();
    townTap->addTarget_action(*town, &HudTownTap::tapped);
    glView->addGestureRecognizer(*townTap);
    auto taps = platform::TouchScript::parse(kTapMenuTaps, "tap-menu.touches");
    // No touch is due before 0.30, so the PNG shows the menu untouched. The same script object
    // goes into the next runTo(), which plays the touches from there.
    run.runTo(0.2, &*taps);
    if (!run.png("tap-menu"))
        return 1;
    run.runTo(1.8, &*taps);
    // Taken off by hand, before endScene() would do it, so the state of its recogniser can still
    // be printed; the local reference keeps the menu alive for that.
    run.sceneLayer().removeChild_cleanup(menu, true);
    run.print(platform::stringWithFormat(
        "menu off stage: recogniser %@", menu->tapRecognizer() ? "still installed" : "removed"));
    // The GL view outlives this scene, so the recogniser has to come off here; endScene() clears
    // only the overlay and the scene layer.
    glView->removeGestureRecognizer(*townTap);
    run.endScene();
    return 0;
}

int runFrameAnimationScene(HudRun& run)
{
    run.beginScene("named frame animation in an image view");
    std::optional<std::string> path
        = LResourceCache::sharedCache()->pathForCachedResource("art/uikit_animations.json.gz");
    if (!path) {
        std::fprintf(stderr, "qv-hud: no art/uikit_animations.json.gz (give --pack)\n");
        return 1;
    }
    platform::Expected<platform::Value> infos = QVContentFile::readJSON(*path, platform::Value::Type::Array);
    if (!infos) {
        std::fprintf(stderr, "qv-hud: %s\n", infos.error().description().c_str());
        return 1;
    }
    QVUIKitAnimationCache& cache = QVUIKitAnimationCache::cache();
    cache.addAnimationsFromInfoArray(*infos);
    // The cache may hold more than this file's animations, so the lines cover whatever it has by
    // now.
    for (const auto& [name, animation] : cache.animations())
        run.print(platform::stringWithFormat("animation %@: %zu images at %d a second, %.2f s, %.0f x %.0f", name,
            animation->images().size(), animation->frameRate(), animation->duration(),
            double(animation->refSize().width), double(animation->refSize().height)));

    Ref<platform::ImageView> hop = cache.buildImageViewForKey("hoplin");
    if (!hop) {
        std::fprintf(stderr, "qv-hud: no animation \"hoplin\"\n");
        return 1;
    }
    // Shown three times its size in the middle of the screen, on a card.
    Ref<LFrame> card = LFrame::frameWithFrame(platform::Rect::make(160, 60, 200, 200));
    card->setFrameBackgroundColor(platform::Color { 0.95f, 0.92f, 0.85f, 1 });
    card->setCornerRadius(16);
    card->borderWidth = 2;
    card->borderColor = platform::Color { 0.3f, 0.25f, 0.2f, 1 };
    run.overlay().addSubview(*card);
    // A margin of 4 points on each side of the 200-point card leaves 192 and keeps the picture
    // clear of the 2-point border.
    hop->setFrame(platform::Rect::make(4, 4, 192, 192));
    card->addSubview(*hop);
    hop->startAnimating();
    run.print("hoplin started");
    // No frames have run since beginScene(), so the animation starts at scene time 0 and these
    // times are also its own age. The samples lie 0.3 s apart.
    for (double at : { 0.05, 0.35, 0.65, 0.95 }) {
        run.runTo(at);
        run.print(platform::stringWithFormat(
            "hoplin frame %zu, animating %@", hop->animationFrameIndex(), hop->isAnimating() ? "yes" : "no"));
        if (!run.png(platform::stringWithFormat("hoplin-%.2f", at)))
            return 1;
    }
    run.runTo(1.3);
    run.print(platform::stringWithFormat("hoplin after its duration: animating %@", hop->isAnimating() ? "yes" : "no"));
    run.endScene();
    return 0;
}

// The scenes share one stage and run in this order. A scene that fails returns before its
// endScene() and leaves its objects on stage, so the chain stops there and no later scene starts
// on top of them.
bool runListScenes(HudProbe& probe)
{
    auto run = HudRun::make(probe.outDir, {});
    if (!run) {
        std::fprintf(stderr, "qv-hud: %s\n", run.error().localizedDescription().c_str());
        return false;
    }
    return runItemListScene(**run) == 0 && runTapMenuScene(**run) == 0 && runFrameAnimationScene(**run) == 0;
}
