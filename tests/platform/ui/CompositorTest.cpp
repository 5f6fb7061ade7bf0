#include "platform/ui/Compositor.h"
#include "platform/gl/GL.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"

#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

using namespace platform;

namespace {

constexpr Color kRedColor { 1, 0, 0, 1 };
constexpr Color kBlueColor { 0, 0, 1, 1 };
constexpr Color kWhiteColor { 1, 1, 1, 1 };

// A 100 x 100 pixel frame at scale 1, cleared to black before the window is drawn.
class CompositorTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(100, 100); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void TearDown() override
    {
        compositor->purge();
        Application::reset();
    }

    GLImage render()
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        compositor->renderWindow(*window);
        auto frame = testsupport::HeadlessGL::context().readPixels();
        EXPECT_TRUE(frame);
        return frame ? *frame : GLImage {};
    }

    Ref<Compositor> compositor = makeRef<Compositor>(100, 100, 1);
    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 100, 100));
};

::testing::AssertionResult pixelNear(const GLImage& frame, uint32_t x, uint32_t y, GLPixel expected, int tolerance = 3)
{
    GLPixel got = frame.pixelAt(x, y);
    auto near = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    if (near(got.r, expected.r) && near(got.g, expected.g) && near(got.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << int(got.r) << " " << int(got.g) << " "
                                         << int(got.b) << ", expected " << int(expected.r) << " " << int(expected.g)
                                         << " " << int(expected.b);
}

struct ClipCase {
    const char* name;
    bool clips;
    AffineTransform parentTransform;
    GLPixel inside; // at (45, 45): parent and child overlap
    GLPixel outside; // at (65, 65): the child beyond its parent
};

class CompositorClipTable : public CompositorTest, public testing::WithParamInterface<ClipCase> { };

TEST_P(CompositorClipTable, ChildrenBeyondAClippingParentAreCut)
{
    const ClipCase& c = GetParam();
    auto parent = View::viewWithFrame(Rect::make(10, 10, 40, 40));
    parent->setBackgroundColor(kRedColor);
    parent->setClipsToBounds(c.clips);
    parent->setTransform(c.parentTransform);
    auto child = View::viewWithFrame(Rect::make(30, 30, 40, 40));
    child->setBackgroundColor(kBlueColor);
    window->addSubview(*parent);
    parent->addSubview(*child);
    GLImage frame = render();
    EXPECT_TRUE(pixelNear(frame, 45, 45, c.inside)) << c.name;
    EXPECT_TRUE(pixelNear(frame, 65, 65, c.outside)) << c.name;
    EXPECT_TRUE(pixelNear(frame, 15, 15, { 255, 0, 0, 255 })) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorClipTable,
    testing::Values(ClipCase { "clipped", true, {}, { 0, 0, 255, 255 }, { 0, 0, 0, 255 } },
        ClipCase { "not clipped", false, {}, { 0, 0, 255, 255 }, { 0, 0, 255, 255 } },
        // Mirrored about its centre (30, 30): the child now hangs off the left, so the
        // overlap at (45, 45) is the parent's red and the clip still cuts at 50.
        ClipCase { "clipped and mirrored", true, AffineTransform::scale(-1, 1), { 255, 0, 0, 255 }, { 0, 0, 0, 255 } }),
    [](const testing::TestParamInfo<ClipCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// A 40 x 40 red image in an image view of `frame`: what shows where the image overhangs the view.
struct OverhangCase {
    const char* name;
    Rect frame;
    ViewContentMode mode;
    bool clips;
    bool clipAfterFirstFrame; // drawn overhanging once, then set to clip
    float parentAlpha; // 1: straight in the window; less: in a see-through parent of the same frame
    std::vector<std::pair<Point, GLPixel>> expected;
};

class CompositorOverhangTable : public CompositorTest, public testing::WithParamInterface<OverhangCase> { };

TEST_P(CompositorOverhangTable, AnImageLargerThanItsViewOverhangsUnlessTheViewClips)
{
    const OverhangCase& c = GetParam();
    auto image = makeRef<Image>(40, 40, [] {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 40 * 40; ++i)
            pixels.insert(pixels.end(), { 255, 0, 0, 255 });
        return pixels;
    }());
    auto view = makeRef<ImageView>(c.frame);
    view->setImage(image);
    view->setContentMode(c.mode);
    view->setClipsToBounds(c.clips);
    if (c.parentAlpha < 1) {
        auto parent = View::viewWithFrame(c.frame);
        parent->setAlpha(c.parentAlpha);
        window->addSubview(*parent);
        view->setFrame(Rect::make(0, 0, c.frame.size.width, c.frame.size.height));
        parent->addSubview(*view);
    } else {
        window->addSubview(*view);
    }
    GLImage frame = render();
    if (c.clipAfterFirstFrame) {
        EXPECT_TRUE(pixelNear(frame, uint32_t(c.frame.minX() - 5), uint32_t(c.frame.minY() - 5), { 255, 0, 0, 255 }))
            << c.name;
        view->setClipsToBounds(true);
        frame = render();
    }
    for (const auto& [at, pixel] : c.expected)
        EXPECT_TRUE(pixelNear(frame, uint32_t(at.x), uint32_t(at.y), pixel)) << c.name;
}

constexpr GLPixel kRedPixel { 255, 0, 0, 255 };
constexpr GLPixel kBlackPixel { 0, 0, 0, 255 };

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorOverhangTable,
    testing::Values(OverhangCase { "centred", Rect::make(40, 40, 20, 20), ViewContentMode::Center, false, false, 1,
                        { { { 32, 32 }, kRedPixel }, { { 67, 67 }, kRedPixel }, { { 50, 50 }, kRedPixel },
                            { { 25, 25 }, kBlackPixel }, { { 75, 75 }, kBlackPixel } } },
        OverhangCase { "centred and clipping", Rect::make(40, 40, 20, 20), ViewContentMode::Center, true, false, 1,
            { { { 35, 35 }, kBlackPixel }, { { 65, 65 }, kBlackPixel }, { { 50, 50 }, kRedPixel } } },
        OverhangCase { "set to clip once drawn", Rect::make(40, 40, 20, 20), ViewContentMode::Center, false, true, 1,
            { { { 35, 35 }, kBlackPixel }, { { 50, 50 }, kRedPixel } } },
        OverhangCase { "top left", Rect::make(20, 20, 20, 20), ViewContentMode::TopLeft, false, false, 1,
            { { { 55, 55 }, kRedPixel }, { { 15, 15 }, kBlackPixel }, { { 65, 65 }, kBlackPixel } } },
        OverhangCase { "scaled to fill", Rect::make(40, 40, 20, 20), ViewContentMode::ScaleToFill, false, false, 1,
            { { { 35, 35 }, kBlackPixel }, { { 50, 50 }, kRedPixel } } },
        // The view itself lies off the frame; what overhangs it does not.
        OverhangCase { "bounds off the frame", Rect::make(-15, 40, 10, 10), ViewContentMode::Center, false, false, 1,
            { { { 5, 45 }, kRedPixel }, { { 15, 45 }, kBlackPixel } } },
        OverhangCase { "in a see-through parent", Rect::make(40, 40, 20, 20), ViewContentMode::Center, false, false,
            0.5f, { { { 32, 32 }, { 128, 0, 0, 255 } }, { { 50, 50 }, { 128, 0, 0, 255 } } } }),
    [](const testing::TestParamInfo<OverhangCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

TEST_F(CompositorTest, OpacityMultipliesDownTheTree)
{
    auto parent = View::viewWithFrame(Rect::make(0, 0, 100, 100));
    parent->setBackgroundColor(kWhiteColor);
    parent->setAlpha(0.5f);
    auto child = View::viewWithFrame(Rect::make(50, 0, 50, 100));
    child->setBackgroundColor(kRedColor);
    child->setAlpha(0.5f);
    auto hidden = View::viewWithFrame(Rect::make(0, 50, 100, 50));
    hidden->setBackgroundColor(kBlueColor);
    hidden->setHidden(true);
    window->addSubview(*parent);
    parent->addSubview(*child);
    parent->addSubview(*hidden);
    GLImage frame = render();
    EXPECT_TRUE(pixelNear(frame, 25, 25, { 128, 128, 128, 255 }));
    // The parent is one layer: red at 0.5 over white, and that at 0.5 over black.
    EXPECT_TRUE(pixelNear(frame, 75, 25, { 128, 64, 64, 255 }, 4));
    EXPECT_TRUE(pixelNear(frame, 25, 75, { 128, 128, 128, 255 })); // the hidden view adds nothing
}

// Draws a green disc filling its bounds; counts its drawings.
class DiscView : public View {
public:
    using View::View;
    void drawRect(const Rect&) override
    {
        ++drawings;
        GraphicsContext* context = currentGraphicsContext();
        ASSERT_NE(context, nullptr);
        context->setFillColor({ 0, 1, 0, 1 });
        context->fillEllipseInRect(bounds());
    }
    int drawings = 0;
};

TEST_F(CompositorTest, DrawnViewsRedrawOnlyWhenMarked)
{
    auto disc = makeRef<DiscView>(Rect::make(20, 20, 40, 40));
    auto plain = View::viewWithFrame(Rect::make(0, 0, 10, 10)); // draws nothing: no texture
    window->addSubview(*disc);
    window->addSubview(*plain);
    GLImage frame = render();
    EXPECT_TRUE(pixelNear(frame, 40, 40, { 0, 255, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 21, 21, { 0, 0, 0, 255 })); // the corner of the disc's square
    EXPECT_EQ(compositor->lastFrame().texturesUploaded, 1u);

    disc->setCenter({ 60, 60 }); // moved, not marked: the texture is reused
    frame = render();
    EXPECT_EQ(disc->drawings, 1);
    EXPECT_EQ(compositor->lastFrame().texturesUploaded, 0u);
    EXPECT_TRUE(pixelNear(frame, 60, 60, { 0, 255, 0, 255 }));
    disc->setNeedsDisplay();
    render();
    EXPECT_EQ(disc->drawings, 2);

    size_t before = compositor->backingCount();
    disc->removeFromSuperview();
    render();
    EXPECT_EQ(compositor->backingCount(), before - 1);
}

// A window frame whose picture cannot have changed is not drawn again: its summary stays
// the same over a drawing, and each change a view shows (or an animation) moves it on.
TEST_F(CompositorTest, TheWindowsSummaryChangesWithWhatItShows)
{
    struct Change {
        const char* name;
        std::function<void(View&, View&)> make;
    };
    const std::vector<Change> changes {
        { "moved",
            [](View& view, View&) {
                view.setCenter({ 60, 60 });
            } },
        { "faded", [](View& view, View&) { view.setAlpha(0.5f); } },
        { "hidden", [](View& view, View&) { view.setHidden(true); } },
        { "recoloured", [](View& view, View&) { view.setBackgroundColor(kBlueColor); } },
        { "marked for display", [](View& view, View&) { view.setNeedsDisplay(); } },
        { "a subview added", [](View& view, View&) { view.addSubview(*View::viewWithFrame(Rect::make(0, 0, 4, 4))); } },
        { "brought to front", [](View& view, View& parent) { parent.bringSubviewToFront(view); } },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Ref<Window> shown = Window::windowWithFrame(Rect::make(0, 0, 100, 100));
        auto view = View::viewWithFrame(Rect::make(10, 10, 30, 30));
        view->setBackgroundColor(kRedColor);
        shown->addSubview(*view);
        shown->addSubview(*View::viewWithFrame(Rect::make(50, 50, 10, 10)));
        // Laid out and drawn: the summary holds until something changes.
        glClear(GL_COLOR_BUFFER_BIT);
        compositor->renderWindow(*shown);
        std::optional<uint64_t> drawn = Compositor::windowSignature(*shown);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(Compositor::windowSignature(*shown), drawn);
        change.make(*view, *shown);
        compositor->renderWindow(*shown);
        EXPECT_NE(Compositor::windowSignature(*shown), drawn);
    }

    // While a view animates, the picture changes with time: no summary.
    auto view = View::viewWithFrame(Rect::make(10, 10, 30, 30));
    window->addSubview(*view);
    compositor->renderWindow(*window);
    ASSERT_TRUE(Compositor::windowSignature(*window));
    Ref<BasicAnimation> fade = BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(AnimationValue(0.0f));
    fade->setToValue(AnimationValue(1.0f));
    fade->setDuration(10);
    view->layer().addAnimation_forKey(*fade, "fade");
    EXPECT_FALSE(Compositor::windowSignature(*window));
}

// The game draws the window with a compositor of its own until the director takes the
// window over with another one (the town): that one draws every view it has not drawn
// yet, although the first has already cleared the views' marks.
TEST_F(CompositorTest, ASecondCompositorDrawsTheViewsTheFirstOneDrew)
{
    auto disc = makeRef<DiscView>(Rect::make(20, 20, 40, 40));
    window->addSubview(*disc);
    render();
    ASSERT_EQ(disc->drawings, 1);

    Ref<Compositor> first = compositor;
    compositor = makeRef<Compositor>(100, 100, 1);
    GLImage frame = render();
    EXPECT_EQ(disc->drawings, 2);
    EXPECT_TRUE(pixelNear(frame, 40, 40, { 0, 255, 0, 255 })) << "the disc is missing from the second one's frame";
    render();
    EXPECT_EQ(disc->drawings, 2) << "after its first frame it draws again only what is marked";
    first->purge();
}

// Frames far beyond any screen (set in code; layouts refuse them) draw nothing rather
// than taking gigabytes; the views' backgrounds still show.
TEST_F(CompositorTest, BackingsBeyondTheirBoundAreNotDrawn)
{
    auto wide = makeRef<DiscView>(Rect::make(0, 0, 100000, 40));
    auto huge = makeRef<DiscView>(Rect::make(0, 50, 3e38f, 3e38f));
    wide->setBackgroundColor(kRedColor);
    window->addSubview(*wide);
    window->addSubview(*huge);
    GLImage frame = render();
    EXPECT_EQ(wide->drawings, 0);
    EXPECT_EQ(huge->drawings, 0);
    EXPECT_EQ(compositor->lastFrame().texturesUploaded, 0u);
    EXPECT_TRUE(pixelNear(frame, 10, 10, { 255, 0, 0, 255 }));
    wide->setFrame(Rect::make(0, 0, 60, 40)); // back within bounds: drawn
    wide->setNeedsDisplay();
    render();
    EXPECT_EQ(wide->drawings, 1);
}

// Paints its viewport blue, as the engine's scene clears and draws.
class BlueScene : public GLScene {
public:
    void drawSceneInViewport(GLSceneView&, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        viewport = { x, y, width, height };
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    struct {
        int32_t x, y, width, height;
    } viewport {};
};

TEST_F(CompositorTest, SceneDrawsInItsFrameUnderTheViewsAboveIt)
{
    auto scene = makeRef<BlueScene>();
    auto sceneView = makeRef<GLSceneView>(Rect::make(0, 50, 100, 50)); // the lower half
    sceneView->setScene(scene.get());
    auto badge = View::viewWithFrame(Rect::make(40, 60, 20, 20));
    badge->setBackgroundColor(kRedColor);
    window->addSubview(*sceneView);
    window->addSubview(*badge);
    GLImage frame = render();
    EXPECT_EQ(scene->viewport.y, 0); // GL counts from the bottom
    EXPECT_EQ(scene->viewport.height, 50);
    EXPECT_TRUE(pixelNear(frame, 10, 90, { 0, 0, 255, 255 }));
    EXPECT_TRUE(pixelNear(frame, 50, 70, { 255, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 10, 10, { 0, 0, 0, 255 })); // the scene's clear stayed in its frame
}

} // namespace

namespace {

TEST_F(CompositorTest, RoundedViewsCutTheirCorners)
{
    auto disc = View::viewWithFrame(Rect::make(30, 30, 40, 40));
    disc->setBackgroundColor(kRedColor);
    disc->setCornerRadius(20);
    window->addSubview(*disc);
    GLImage frame = render();
    EXPECT_TRUE(pixelNear(frame, 50, 50, { 255, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 32, 32, { 0, 0, 0, 255 }));
    disc->setBackgroundColor(kBlueColor); // redrawn in its new colour
    frame = render();
    EXPECT_TRUE(pixelNear(frame, 50, 50, { 0, 0, 255, 255 }));
    disc->setCornerRadius(0); // square again, drawn as a quad
    frame = render();
    EXPECT_TRUE(pixelNear(frame, 32, 32, { 0, 0, 255, 255 }));
}

} // namespace

namespace {

// A clipping view turned 45 degrees about (50, 50): its subview shows as a diamond,
// not as the upright box around it.
TEST_F(CompositorTest, TurnedClipsCutToTheirShape)
{
    auto turned = View::viewWithFrame(Rect::make(30, 30, 40, 40));
    turned->setTransform(AffineTransform::rotation(std::numbers::pi_v<float> / 4));
    turned->setClipsToBounds(true);
    auto inside = View::viewWithFrame(Rect::make(-40, -40, 120, 120));
    inside->setBackgroundColor(kBlueColor);
    window->addSubview(*turned);
    turned->addSubview(*inside);
    // A turned clip nested in it adds its box; the outer shape still holds.
    auto nested = View::viewWithFrame(Rect::make(0, 0, 40, 40));
    nested->setTransform(AffineTransform::rotation(0.3f));
    nested->setClipsToBounds(true);
    auto nestedFill = View::viewWithFrame(Rect::make(-40, -40, 120, 120));
    nestedFill->setBackgroundColor(kRedColor);
    GLImage frame = render();
    EXPECT_TRUE(pixelNear(frame, 50, 50, { 0, 0, 255, 255 }));
    EXPECT_TRUE(pixelNear(frame, 50, 25, { 0, 0, 255, 255 }));
    EXPECT_TRUE(pixelNear(frame, 50, 76, { 0, 0, 255, 255 }));
    EXPECT_TRUE(pixelNear(frame, 32, 32, { 0, 0, 0, 255 })); // in the box, outside the diamond
    EXPECT_TRUE(pixelNear(frame, 70, 70, { 0, 0, 0, 255 }));

    turned->addSubview(*nested);
    nested->addSubview(*nestedFill);
    frame = render();
    EXPECT_TRUE(pixelNear(frame, 50, 50, { 255, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 32, 32, { 0, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 68, 68, { 0, 0, 0, 255 }));
}

} // namespace

namespace {

// Both clips turned about (50, 50): the outer one by 45 degrees (a diamond), the
// nested one by 0.3 more. What the nested one holds shows only where both shapes do,
// whether they are laid back through masks or cut through the stencil.
class CompositorNestedClipTable : public CompositorTest, public testing::WithParamInterface<bool> { };

TEST_P(CompositorNestedClipTable, NestedTurnedClipsCutToEveryShape)
{
    bool masks = GetParam();
    compositor->setMasksShapedClips(masks);
    auto turned = View::viewWithFrame(Rect::make(30, 30, 40, 40));
    turned->setTransform(AffineTransform::rotation(std::numbers::pi_v<float> / 4));
    turned->setClipsToBounds(true);
    auto outerFill = View::viewWithFrame(Rect::make(-40, -40, 120, 120));
    outerFill->setBackgroundColor(kBlueColor);
    auto nested = View::viewWithFrame(Rect::make(0, 0, 40, 40));
    nested->setTransform(AffineTransform::rotation(0.3f));
    nested->setClipsToBounds(true);
    auto nestedFill = View::viewWithFrame(Rect::make(-40, -40, 120, 120));
    nestedFill->setBackgroundColor(kRedColor);
    window->addSubview(*turned);
    turned->addSubview(*outerFill);
    turned->addSubview(*nested);
    nested->addSubview(*nestedFill);
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber) { // the stencil starts clean every frame
        GLImage frame = render();
        EXPECT_TRUE(pixelNear(frame, 50, 50, { 255, 0, 0, 255 }));
        // In the nested clip's box and in the diamond, outside the nested shape.
        EXPECT_TRUE(pixelNear(frame, 50, 24, { 0, 0, 255, 255 }));
        // In the nested shape, outside the diamond.
        EXPECT_TRUE(pixelNear(frame, 42, 73, { 0, 0, 0, 255 }));
        EXPECT_TRUE(pixelNear(frame, 32, 32, { 0, 0, 0, 255 }));
        EXPECT_EQ(compositor->lastFrame().stencilClips, masks ? 0u : 2u);
        EXPECT_EQ(compositor->lastFrame().maskedClips, masks ? 2u : 0u);
    }
    // An upright, square clip costs no stencil pass.
    turned->setTransform({});
    nested->setTransform({});
    GLImage frame = render();
    EXPECT_TRUE(pixelNear(frame, 50, 50, { 255, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 29, 50, { 0, 0, 0, 255 }));
    EXPECT_EQ(compositor->lastFrame().stencilClips, 0u);
    EXPECT_EQ(compositor->lastFrame().maskedClips, 0u);
    EXPECT_EQ(compositor->lastFrame().offscreenGroups, 0u);
}

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorNestedClipTable, testing::Values(true, false),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "masked" : "stencil"; });

// Fills its viewport with a green quad, as the engine's scene draws its nodes.
class GreenQuadScene : public GLScene {
public:
    void drawSceneInViewport(GLSceneView&, int32_t, int32_t, int32_t, int32_t) override
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const GLfloat corners[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
        glVertexPointer(2, GL_FLOAT, 0, corners);
        glColor4f(0, 1, 0, 1);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
};

struct RoundedClipCase {
    const char* name;
    bool clips;
    AffineTransform transform; // of the rounded view, about its centre (50, 50)
    GLPixel corner; // at (23, 23): inside the box, outside the rounded shape
    GLPixel sceneCorner; // at (76, 77), where a scene view reaches into the opposite corner
    uint32_t sceneInside; // x and y of a point well inside the scene view
};

class CompositorRoundedClipTable : public CompositorTest, public testing::WithParamInterface<RoundedClipCase> { };

TEST_P(CompositorRoundedClipTable, ARoundedClipMasksItsSubviews)
{
    const RoundedClipCase& c = GetParam();
    auto rounded = View::viewWithFrame(Rect::make(20, 20, 60, 60));
    rounded->setCornerRadius(20);
    rounded->setClipsToBounds(c.clips);
    rounded->setTransform(c.transform);
    auto fill = View::viewWithFrame(Rect::make(-20, -20, 100, 100));
    fill->setBackgroundColor(kBlueColor);
    auto scene = makeRef<GreenQuadScene>(); // a scene view's drawing is cut too
    auto sceneView = makeRef<GLSceneView>(Rect::make(40, 40, 20, 20));
    sceneView->setScene(scene.get());
    window->addSubview(*rounded);
    rounded->addSubview(*fill);
    rounded->addSubview(*sceneView);
    GLImage frame = render();
    EXPECT_TRUE(pixelNear(frame, 50, 50, { 0, 0, 255, 255 })) << c.name;
    EXPECT_TRUE(pixelNear(frame, 50, 21, { 0, 0, 255, 255 })) << c.name; // the straight edge
    EXPECT_TRUE(pixelNear(frame, 23, 23, c.corner)) << c.name;
    EXPECT_TRUE(pixelNear(frame, 76, 77, c.sceneCorner)) << c.name;
    EXPECT_TRUE(pixelNear(frame, c.sceneInside, c.sceneInside, { 0, 255, 0, 255 })) << c.name;
    // Drawn after the clip, a sibling is not cut by it.
    auto after = View::viewWithFrame(Rect::make(0, 0, 30, 30));
    after->setBackgroundColor(kRedColor);
    window->addSubview(*after);
    frame = render();
    EXPECT_TRUE(pixelNear(frame, 23, 23, { 255, 0, 0, 255 })) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorRoundedClipTable,
    testing::Values(RoundedClipCase { "clipped", true, {}, { 0, 0, 0, 255 }, { 0, 0, 0, 255 }, 70 },
        RoundedClipCase { "not clipped", false, {}, { 0, 0, 255, 255 }, { 0, 255, 0, 255 }, 70 },
        // A half turn puts the corners where the other ones were; the scene is now at
        // the top left.
        RoundedClipCase { "clipped and turned", true, AffineTransform::rotation(std::numbers::pi_v<float>),
            { 0, 0, 0, 255 }, { 0, 0, 0, 255 }, 30 }),
    [](const testing::TestParamInfo<RoundedClipCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// Half see-through views with overlapping subviews: each is laid over the frame as
// one picture, so the red under the blue does not show through it.
TEST_F(CompositorTest, ASeeThroughViewCompositesAsOneGroup)
{
    auto group = View::viewWithFrame(Rect::make(0, 0, 100, 50));
    group->setAlpha(0.5f);
    auto under = View::viewWithFrame(Rect::make(10, 10, 40, 30));
    under->setBackgroundColor(kRedColor);
    auto over = View::viewWithFrame(Rect::make(30, 10, 40, 30));
    over->setBackgroundColor(kBlueColor);
    window->addSubview(*group);
    group->addSubview(*under);
    group->addSubview(*over);
    // The same again in the lower half, inside a turned clip and with a scene in it.
    auto turned = View::viewWithFrame(Rect::make(0, 50, 100, 50));
    turned->setTransform(AffineTransform::rotation(0.2f));
    turned->setClipsToBounds(true);
    auto lowerGroup = View::viewWithFrame(Rect::make(-20, -20, 140, 90));
    lowerGroup->setAlpha(0.5f);
    auto lowerUnder = View::viewWithFrame(Rect::make(20, 20, 100, 50));
    lowerUnder->setBackgroundColor(kRedColor);
    auto scene = makeRef<BlueScene>();
    auto sceneView = makeRef<GLSceneView>(Rect::make(20, 20, 100, 50));
    sceneView->setScene(scene.get());
    window->addSubview(*turned);
    turned->addSubview(*lowerGroup);
    lowerGroup->addSubview(*lowerUnder);
    lowerGroup->addSubview(*sceneView);

    GLImage frame = render();
    EXPECT_TRUE(pixelNear(frame, 20, 25, { 128, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 40, 25, { 0, 0, 128, 255 })); // not red showing through
    EXPECT_TRUE(pixelNear(frame, 60, 25, { 0, 0, 128, 255 }));
    EXPECT_TRUE(pixelNear(frame, 80, 25, { 0, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 50, 75, { 0, 0, 128, 255 }));
    // The turned clip's corner: in its box, outside its shape, still cut after the group.
    EXPECT_TRUE(pixelNear(frame, 2, 97, { 0, 0, 0, 255 }));
    EXPECT_EQ(compositor->lastFrame().offscreenGroups, 2u);

    // A group inside a group: the inner one is laid into the outer one's picture.
    over->setAlpha(0.5f);
    auto dot = View::viewWithFrame(Rect::make(0, 0, 20, 30));
    dot->setBackgroundColor(kWhiteColor);
    over->addSubview(*dot);
    frame = render();
    // Inside the outer picture: white (the inner one) halved over the red; the blue
    // alone halved twice. The outer picture is halved over black.
    EXPECT_TRUE(pixelNear(frame, 40, 25, { 128, 64, 64, 255 }, 4));
    EXPECT_TRUE(pixelNear(frame, 60, 25, { 0, 0, 64, 255 }));
    EXPECT_EQ(compositor->lastFrame().offscreenGroups, 3u);

    // Opaque again: drawn straight to the frame, no offscreen pass.
    group->setAlpha(1);
    over->setAlpha(1);
    lowerGroup->setAlpha(1);
    frame = render();
    EXPECT_TRUE(pixelNear(frame, 40, 25, { 255, 255, 255, 255 }));
    EXPECT_EQ(compositor->lastFrame().offscreenGroups, 0u);
}

// Fills its bounds with its colour, a shade darker at each drawing; counts its drawings.
class ShadeView : public View {
public:
    ShadeView(const Rect& frame, Color color)
        : View(frame)
        , color(color)
    {
    }
    void drawRect(const Rect&) override
    {
        ++drawings;
        GraphicsContext* context = currentGraphicsContext();
        ASSERT_NE(context, nullptr);
        float shade = drawings == 1 ? 1 : 0.5f;
        context->setFillColor({ color.red * shade, color.green * shade, color.blue * shade, 1 });
        context->fillRect(bounds());
    }
    Color color;
    int drawings = 0;
};

// The driver's cost is per draw call: the views' backings share an atlas page, and
// consecutive quads of it under one clip are one call. A part marked for display is
// all that is drawn and uploaded again.
TEST_F(CompositorTest, ViewsShareAPageDrawInOneCallAndUploadOnlyWhatChanged)
{
    std::vector<Ref<ShadeView>> views;
    for (int i = 0; i < 50; ++i) {
        auto view = makeRef<ShadeView>(
            Rect::make(float(i % 10) * 10, float(i / 10) * 10, 9, 9), i % 2 ? kRedColor : kBlueColor);
        if (i % 5 == 0)
            view->setBackgroundColor(kWhiteColor); // solid quads join the batch too
        window->addSubview(*view);
        views.push_back(view);
    }
    GLImage frame = render();
    EXPECT_EQ(compositor->lastFrame().texturesUploaded, 50u);
    EXPECT_EQ(compositor->lastFrame().drawCalls, 1u);
    EXPECT_EQ(compositor->atlasPageCount(), 1u);
    EXPECT_TRUE(pixelNear(frame, 4, 4, { 0, 0, 255, 255 }));
    EXPECT_TRUE(pixelNear(frame, 14, 4, { 255, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 9, 4, { 0, 0, 0, 255 })) << "the gap between two views";

    // The right half of one view: drawn and uploaded alone, the left half kept.
    views[1]->setNeedsDisplayInRect(Rect::make(5, 0, 4, 9));
    frame = render();
    EXPECT_EQ(views[1]->drawings, 2);
    EXPECT_EQ(compositor->lastFrame().pixelsUploaded, 4u * 9);
    EXPECT_TRUE(pixelNear(frame, 11, 4, { 255, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 16, 4, { 128, 0, 0, 255 }));
}

// A drawn view that stays at one alpha below 1 has it put into its texels and is drawn
// with them as they are: the same pixels within a level, through a part redrawn, a
// whole redraw (its alpha put in as it is uploaded, not uploaded twice) and changes of
// alpha, which show at once.
TEST_F(CompositorTest, AViewAtASteadyAlphaHasItInItsTexels)
{
    auto view = makeRef<ShadeView>(Rect::make(10, 10, 20, 20), kRedColor);
    window->addSubview(*view);
    struct Step {
        const char* what;
        std::function<void()> change;
        uint8_t left, right; // the red at (12, 20) and (27, 20), over black
        uint32_t alphaInTexels;
        uint32_t pixelsUploaded;
    };
    const Step steps[] = {
        { "first frame at 0.5", [&] { view->setAlpha(0.5f); }, 128, 128, 0, 0 },
        { "second frame at 0.5", [] {}, 128, 128, 1, 400 },
        { "right half redrawn", [&] { view->setNeedsDisplayInRect(Rect::make(10, 0, 10, 20)); }, 128, 64, 1, 200 },
        { "whole redrawn", [&] { view->setNeedsDisplay(); }, 64, 64, 1, 400 },
        { "alpha 1", [&] { view->setAlpha(1); }, 128, 128, 0, 400 },
        { "first frame at 0.25", [&] { view->setAlpha(0.25f); }, 32, 32, 0, 0 },
        { "second frame at 0.25", [] {}, 32, 32, 1, 400 },
    };
    render();
    for (const Step& step : steps) {
        step.change();
        GLImage frame = render();
        EXPECT_TRUE(pixelNear(frame, 12, 20, { step.left, 0, 0, 255 }, 1)) << step.what;
        EXPECT_TRUE(pixelNear(frame, 27, 20, { step.right, 0, 0, 255 }, 1)) << step.what;
        EXPECT_EQ(compositor->lastFrame().alphaInTexels, step.alphaInTexels) << step.what;
        EXPECT_EQ(compositor->lastFrame().pixelsUploaded, step.pixelsUploaded) << step.what;
    }
}

// The pages of a screen that closed go with it (not kept, empty, for the next one); a
// memory warning packs the atlas again at the next frame, so that pages with room to
// spare go too, and the views still shown are drawn as they were.
TEST_F(CompositorTest, EmptiedPagesGoAndAMemoryWarningPacksTheRest)
{
    // Four of these fill a page.
    std::vector<Ref<ShadeView>> views;
    for (int i = 0; i < 12; ++i) {
        views.push_back(makeRef<ShadeView>(Rect::make(0, float(i), 900, 240), i == 11 ? kBlueColor : kRedColor));
        window->addSubview(*views.back());
    }
    render();
    ASSERT_EQ(compositor->atlasPageCount(), 3u);

    // A screen of its own over them, closed again.
    std::vector<Ref<ShadeView>> screen;
    for (int i = 0; i < 8; ++i) {
        screen.push_back(makeRef<ShadeView>(Rect::make(0, 0, 900, 240), kWhiteColor));
        window->addSubview(*screen.back());
    }
    render();
    EXPECT_EQ(compositor->atlasPageCount(), 5u);
    for (auto& view : screen)
        view->removeFromSuperview();
    render();
    EXPECT_EQ(compositor->atlasPageCount(), 3u) << "the screen's pages went with it";

    // One view of the first page, one of the second and two of the third go: eight are
    // left, less than three pages' worth but too many to pack again on their own.
    for (int i : { 0, 4, 8, 9 })
        views[size_t(i)]->removeFromSuperview();
    render();
    EXPECT_EQ(compositor->atlasPageCount(), 3u);
    Application::sharedApplication().receiveMemoryWarning();
    GLImage frame = render();
    EXPECT_EQ(compositor->atlasPageCount(), 2u);
    EXPECT_TRUE(pixelNear(frame, 50, 50, { 0, 0, 255, 255 })) << "the top view is drawn as before";
}

// Slots left by backings that grew are taken back: the atlas is packed again, the
// backings uploaded again whole, and nothing is lost from the frame.
TEST_F(CompositorTest, AnAtlasFullOfOldSlotsIsPackedAgain)
{
    auto first = makeRef<ShadeView>(Rect::make(0, 0, 900, 400), kRedColor);
    auto second = makeRef<ShadeView>(Rect::make(0, 50, 900, 400), kBlueColor);
    window->addSubview(*first);
    window->addSubview(*second);
    render();
    EXPECT_EQ(compositor->atlasPageCount(), 1u);
    first->setFrame(Rect::make(0, 0, 900, 430)); // no room left below the two: its old place is dead
    first->setNeedsDisplay();
    GLImage frame = render();
    EXPECT_EQ(compositor->atlasPageCount(), 1u) << "packed again rather than a new page";
    EXPECT_TRUE(pixelNear(frame, 10, 10, { 128, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 10, 60, { 0, 0, 255, 255 }));
    frame = render();
    EXPECT_TRUE(pixelNear(frame, 10, 10, { 128, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 10, 60, { 0, 0, 255, 255 }));
}

TEST_F(CompositorTest, ViewsOutsideTheFrameOrTheirClipAreNotDrawn)
{
    auto away = makeRef<ShadeView>(Rect::make(150, 10, 20, 20), kRedColor);
    auto clipper = View::viewWithFrame(Rect::make(10, 10, 20, 20));
    clipper->setClipsToBounds(true);
    auto beyond = View::viewWithFrame(Rect::make(30, 0, 10, 10)); // outside its clipping parent
    beyond->setBackgroundColor(kRedColor);
    auto offParent = View::viewWithFrame(Rect::make(-60, 40, 20, 20)); // a clipping parent off the frame
    offParent->setClipsToBounds(true);
    auto child = View::viewWithFrame(Rect::make(0, 0, 10, 10));
    child->setBackgroundColor(kRedColor);
    window->addSubview(*away);
    window->addSubview(*clipper);
    clipper->addSubview(*beyond);
    window->addSubview(*offParent);
    offParent->addSubview(*child);
    render();
    EXPECT_EQ(compositor->lastFrame().quadsDrawn, 0u);
    EXPECT_EQ(compositor->lastFrame().viewsCulled, 3u); // the child of the parent off the frame is not visited
}

// A clip at fractional points lets through the pixels whose centres are inside it, as
// GL fills a quad there, not one more on either side.
TEST_F(CompositorTest, FractionalClipsDoNotBleed)
{
    auto clipper = View::viewWithFrame(Rect::make(10.6f, 10.6f, 19.8f, 19.8f));
    clipper->setClipsToBounds(true);
    auto fill = View::viewWithFrame(Rect::make(-20, -20, 80, 80));
    fill->setBackgroundColor(kRedColor);
    window->addSubview(*clipper);
    clipper->addSubview(*fill);
    GLImage frame = render();
    for (uint32_t inside : { 11u, 29u })
        EXPECT_TRUE(pixelNear(frame, inside, 20, { 255, 0, 0, 255 })) << inside;
    for (uint32_t outside : { 10u, 30u })
        EXPECT_TRUE(pixelNear(frame, outside, 20, { 0, 0, 0, 255 })) << outside;
}

// A turned drawn view's edges fade over a pixel (its backing's transparent ring is
// filtered in) instead of stepping from its colour to what is under it.
TEST_F(CompositorTest, TurnedViewsHaveSmoothEdges)
{
    auto card = makeRef<ShadeView>(Rect::make(25, 25, 50, 50), kWhiteColor);
    card->setTransform(AffineTransform::rotation(0.3f));
    window->addSubview(*card);
    GLImage frame = render();
    int between = 0;
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            uint8_t g = frame.pixelAt(x, y).g;
            between += g > 30 && g < 225;
        }
    }
    EXPECT_GT(between, 100) << "the four edges, about 200 pixels long, are blended";
    EXPECT_TRUE(pixelNear(frame, 50, 50, { 255, 255, 255, 255 }));
    EXPECT_TRUE(pixelNear(frame, 3, 3, { 0, 0, 0, 255 }));
}

// Fills its bounds but a transparent margin of 3 points (as an arrow's picture does).
class InsetView : public View {
public:
    using View::View;
    void drawRect(const Rect&) override
    {
        GraphicsContext* context = currentGraphicsContext();
        ASSERT_NE(context, nullptr);
        context->setFillColor({ 0, 1, 0, 1 });
        context->fillRect(Rect::make(3, 3, bounds().size.width - 6, bounds().size.height - 6));
    }
};

// A view turned a quarter and moving between pixels (a bouncing arrow) shows nothing of
// the backing beside it in the atlas: its edges sample its own transparent ring only, also
// when its neighbour's ring repeats that neighbour's white edge.
TEST_F(CompositorTest, ATurnedViewBetweenPixelsShowsNothingOfItsAtlasNeighbour)
{
    auto neighbour = makeRef<ShadeView>(Rect::make(2, 2, 20, 20), kWhiteColor);
    neighbour->setTransform(AffineTransform::scale(1.5f, 1.5f));
    window->addSubview(*neighbour);
    auto arrow = makeRef<InsetView>(Rect::make(0, 0, 20, 30));
    window->addSubview(*arrow);
    for (float phase : { 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f }) {
        arrow->setTransform(AffineTransform::rotation(-std::numbers::pi_v<float> / 2));
        arrow->setCenter({ 60 + phase, 60 + phase });
        GLImage frame = render();
        int light = 0;
        for (uint32_t y = 35; y < 85; ++y)
            for (uint32_t x = 35; x < 85; ++x)
                light += frame.pixelAt(x, y).r > 8;
        EXPECT_EQ(light, 0) << "at " << phase << " of a pixel";
    }
}

// A view with only a background colour: turned, its edges fade over about a pixel as a
// drawn view's do, its inside is the colour it is filled with upright and nothing of it
// reaches past a pixel and a half outside; upright, every pixel is all or nothing, as
// GL fills a quad (the pixels whose centres are inside).
TEST_F(CompositorTest, TurnedBackgroundColoursHaveSmoothEdges)
{
    constexpr Color kSeeThrough { 0.2f, 0.6f, 1, 0.8f };
    auto card = View::viewWithFrame(Rect::make(10.3f, 20.6f, 30.4f, 40.2f));
    card->setBackgroundColor(kSeeThrough);
    window->addSubview(*card);
    GLImage frame = render();
    GLPixel fill = frame.pixelAt(25, 40);
    EXPECT_GT(fill.b, 150);
    auto same = [](GLPixel a, GLPixel b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    int wrong = 0;
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            bool inside = x + 0.5f > 10.3f && x + 0.5f < 40.7f && y + 0.5f > 20.6f && y + 0.5f < 60.8f;
            wrong += !same(frame.pixelAt(x, y), inside ? fill : GLPixel { 0, 0, 0, 255 });
        }
    }
    EXPECT_EQ(wrong, 0) << "upright: hard edges on the pixels whose centres are inside";

    card->setFrame(Rect::make(25, 25, 50, 50));
    card->setTransform(AffineTransform::rotation(0.3f));
    frame = render();
    AffineTransform toView = AffineTransform::rotation(0.3f).inverted();
    int between = 0, insideWrong = 0, outsideWrong = 0, overFill = 0;
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            // How far the pixel's centre is outside the card (below zero: inside).
            Point local = toView.apply(Point { x + 0.5f - 50, y + 0.5f - 50 });
            float dx = std::abs(local.x) - 25, dy = std::abs(local.y) - 25;
            float outside = dx > 0 || dy > 0 ? std::hypot(std::max(dx, 0.f), std::max(dy, 0.f)) : std::max(dx, dy);
            GLPixel got = frame.pixelAt(x, y);
            if (outside < -1)
                insideWrong += !same(got, fill);
            else if (outside > 1.5f)
                outsideWrong += !same(got, { 0, 0, 0, 255 });
            between += got.b > fill.b / 8 && got.b < fill.b * 7 / 8;
            overFill += got.r > fill.r || got.g > fill.g || got.b > fill.b;
        }
    }
    EXPECT_EQ(insideWrong, 0) << "the inside is the colour it is filled with";
    EXPECT_EQ(outsideWrong, 0) << "nothing past a pixel and a half outside";
    EXPECT_EQ(overFill, 0);
    EXPECT_GT(between, 120) << "the four edges, about 200 pixels long, are blended";
    EXPECT_LT(between, 500) << "over about a pixel, not smeared";
}

// A scaled view samples its edge pixels as if clamped there (its ring repeats them), so
// its edges stay its own colour; turned again, its edges fade over the ring once more.
TEST_F(CompositorTest, ScaledViewsKeepTheirEdgePixels)
{
    auto card = makeRef<ShadeView>(Rect::make(40, 40, 20, 20), kRedColor);
    card->setTransform(AffineTransform::scale(1.5f, 1.5f)); // 35 to 65
    window->addSubview(*card);
    GLImage frame = render();
    for (uint32_t edge : { 35u, 64u }) {
        EXPECT_TRUE(pixelNear(frame, edge, 50, { 255, 0, 0, 255 })) << edge;
        EXPECT_TRUE(pixelNear(frame, 50, edge, { 255, 0, 0, 255 })) << edge;
        EXPECT_TRUE(pixelNear(frame, edge, edge, { 255, 0, 0, 255 })) << edge;
    }
    for (uint32_t outside : { 34u, 65u })
        EXPECT_TRUE(pixelNear(frame, outside, 50, { 0, 0, 0, 255 })) << outside;

    card->setTransform(AffineTransform::rotation(0.3f).concat(AffineTransform::scale(1.5f, 1.5f)));
    frame = render();
    int between = 0;
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            uint8_t r = frame.pixelAt(x, y).r;
            between += r > 30 && r < 225;
        }
    }
    EXPECT_GT(between, 60) << "the four edges, about 120 pixels long, are blended";
}

// Fills the rectangles it is given, nothing else.
class SpotsView : public View {
public:
    using View::View;
    void drawRect(const Rect&) override
    {
        GraphicsContext* context = currentGraphicsContext();
        context->setFillColor(kRedColor);
        for (const Rect& spot : spots)
            context->fillRect(spot);
    }
    std::vector<Rect> spots;
};

// A subtree shown four times as large draws its backings with four times the pixels when
// asked: a half-point stripe is two sharp pixels, not two half-red ones; asked no more, it
// draws again at the screen's scale.
TEST_F(CompositorTest, AnEnlargedSubtreeDrawsAtItsContentsScale)
{
    auto stage = makeRef<View>(Rect::make(30, 30, 10, 10)); // shown from 15 to 55
    stage->setBackgroundColor(std::nullopt);
    stage->setTransform(AffineTransform::scale(4, 4));
    auto stripe = makeRef<SpotsView>(Rect::make(0, 0, 10, 10));
    stripe->setBackgroundColor(std::nullopt);
    stripe->setOpaque(false);
    stripe->spots = { Rect::make(0, 0, 0.5f, 10) };
    stage->addSubview(*stripe);
    window->addSubview(*stage);

    stage->setSubtreeContentsScale(4);
    GLImage frame = render();
    for (uint32_t x : { 15u, 16u })
        EXPECT_TRUE(pixelNear(frame, x, 35, { 255, 0, 0, 255 }, 8)) << x;
    EXPECT_TRUE(pixelNear(frame, 18, 35, { 0, 0, 0, 255 }, 8));

    stage->setSubtreeContentsScale(0);
    frame = render();
    EXPECT_LT(frame.pixelAt(16, 35).r, 200) << "one pixel of the screen's scale, filtered over four";
}

// Only the part of a backing that is not transparent is drawn; what a later partial
// drawing adds beyond it shows too, and a backing drawn all transparent draws nothing.
TEST_F(CompositorTest, TransparentMarginsOfABackingAreLeftOut)
{
    auto spots = makeRef<SpotsView>(Rect::make(20, 20, 60, 60));
    spots->spots = { Rect::make(10, 10, 10, 10) };
    window->addSubview(*spots);
    GLImage frame = render();
    EXPECT_TRUE(pixelNear(frame, 35, 35, { 255, 0, 0, 255 }));
    EXPECT_TRUE(pixelNear(frame, 65, 65, { 0, 0, 0, 255 }));

    spots->spots.push_back(Rect::make(40, 40, 10, 10));
    spots->setNeedsDisplayInRect(Rect::make(40, 40, 10, 10));
    frame = render();
    EXPECT_TRUE(pixelNear(frame, 35, 35, { 255, 0, 0, 255 })) << "kept";
    EXPECT_TRUE(pixelNear(frame, 65, 65, { 255, 0, 0, 255 })) << "added beyond the first spot";
    spots->setTransform(AffineTransform::scale(1.2f, 1.2f)); // the added spot from 62 to 74
    frame = render();
    EXPECT_TRUE(pixelNear(frame, 68, 68, { 255, 0, 0, 255 }));
    EXPECT_GT(frame.pixelAt(74, 68).r, 8) << "filtered, the spot's edge fades past it";

    spots->spots.clear();
    spots->setNeedsDisplay();
    frame = render();
    EXPECT_EQ(compositor->lastFrame().quadsDrawn, 0u);
    EXPECT_TRUE(pixelNear(frame, 65, 65, { 0, 0, 0, 255 }));
}

// A rounded clipping view over subviews that stand still is drawn with them into one
// backing (no stencil cut); while a subview animates it is laid back through a mask of its
// shape, its corners blended as the still one's are.
TEST_F(CompositorTest, RoundedClipsOverStillSubviewsAreOneBacking)
{
    auto rounded = View::viewWithFrame(Rect::make(20, 20, 60, 60));
    rounded->setCornerRadius(20);
    rounded->setClipsToBounds(true);
    auto fill = View::viewWithFrame(Rect::make(-20, -20, 100, 100));
    fill->setBackgroundColor(kBlueColor);
    window->addSubview(*rounded);
    rounded->addSubview(*fill);
    GLImage frame;
    auto expectCut = [&](const char* when, GLPixel inside) {
        frame = render();
        EXPECT_TRUE(pixelNear(frame, 50, 50, inside)) << when;
        EXPECT_TRUE(pixelNear(frame, 50, 21, inside)) << when;
        EXPECT_TRUE(pixelNear(frame, 23, 23, { 0, 0, 0, 255 })) << when;
        EXPECT_TRUE(pixelNear(frame, 85, 50, { 0, 0, 0, 255 })) << when;
    };
    expectCut("still", { 0, 0, 255, 255 });
    EXPECT_EQ(compositor->lastFrame().viewsFlattened, 1u);
    EXPECT_EQ(compositor->lastFrame().stencilClips, 0u);
    render();
    EXPECT_EQ(compositor->lastFrame().viewsFlattened, 0u) << "nothing changed: nothing drawn again";
    EXPECT_EQ(compositor->lastFrame().texturesUploaded, 0u);

    fill->setBackgroundColor(kRedColor); // a change in the subtree draws it again
    expectCut("changed", { 255, 0, 0, 255 });
    EXPECT_EQ(compositor->lastFrame().viewsFlattened, 1u);
    GLImage still = frame;

    auto slide = BasicAnimation::animationWithKeyPath("position.x");
    slide->setFromValue(30.0f);
    slide->setToValue(30.0f);
    slide->setDuration(100);
    fill->layer().addAnimation_forKey(*slide, "slide");
    expectCut("animating", { 255, 0, 0, 255 });
    EXPECT_EQ(compositor->lastFrame().viewsFlattened, 0u);
    EXPECT_EQ(compositor->lastFrame().stencilClips, 0u);
    EXPECT_EQ(compositor->lastFrame().maskedClips, 1u);
    int blended = 0;
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            ASSERT_TRUE(pixelNear(frame, x, y, still.pixelAt(x, y), 4)) << "moving and still alike";
            blended += still.pixelAt(x, y).r > 30 && still.pixelAt(x, y).r < 225;
        }
    }
    EXPECT_GT(blended, 20) << "the corners' pixels are blended";
    fill->layer().removeAllAnimations();
}

} // namespace

namespace {

// Clears its viewport yellow and says so, as a scene sure to fill it opaquely.
class FillingScene : public GLScene {
public:
    void drawSceneInViewport(GLSceneView&, int32_t, int32_t, int32_t, int32_t) override
    {
        glClearColor(1, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    bool fillsViewportOpaquely(const GLSceneView&) const override { return true; }
};

struct CoveredCase {
    const char* name;
    bool sceneFills; // else it draws a quad in its middle and says nothing
    Rect sceneFrame;
    float sceneAlpha;
    bool roundedParent; // the scene view inside a rounded clip
    Color sceneBackground; // alpha 0: none
    uint32_t covered; // views drawn nothing of
    bool quarterTurn = false; // the window shown turned on the frame
};

class CompositorCoveredTable : public CompositorTest, public testing::WithParamInterface<CoveredCase> { };

// A town-like stack: a full-window backdrop, a panel, a badge (partly off the panel), then
// the scene view with a label over it. Skipping what lies under an opaque view leaves every
// pixel as it was.
TEST_P(CompositorCoveredTable, ViewsUnderAnOpaqueViewAreSkippedPixelForPixel)
{
    const CoveredCase& c = GetParam();
    auto backdrop = View::viewWithFrame(Rect::make(0, 0, 100, 100));
    backdrop->setBackgroundColor(Color { 0, 0.5f, 0, 1 });
    auto panel = View::viewWithFrame(Rect::make(10, 10, 40, 40));
    panel->setBackgroundColor(kRedColor);
    auto badge = View::viewWithFrame(Rect::make(40, 40, 20, 20)); // reaches past the lower half's top edge
    badge->setBackgroundColor(Color { 1, 0, 1, 0.5f });
    Ref<GLScene> scene = c.sceneFills ? Ref<GLScene>(makeRef<FillingScene>()) : Ref<GLScene>(makeRef<GreenQuadScene>());
    auto sceneView = makeRef<GLSceneView>(c.sceneFrame);
    sceneView->setScene(scene.get());
    sceneView->setAlpha(c.sceneAlpha);
    if (c.sceneBackground.alpha > 0)
        sceneView->setBackgroundColor(c.sceneBackground);
    auto label = View::viewWithFrame(Rect::make(30, 30, 10, 10));
    label->setBackgroundColor(kWhiteColor);
    window->addSubview(*backdrop);
    backdrop->addSubview(*panel);
    window->addSubview(*badge);
    if (c.roundedParent) {
        auto rounded = View::viewWithFrame(Rect::make(0, 0, 100, 100));
        rounded->setCornerRadius(10);
        rounded->setClipsToBounds(true);
        window->addSubview(*rounded);
        rounded->addSubview(*sceneView);
    } else {
        window->addSubview(*sceneView);
    }
    window->addSubview(*label);
    if (c.quarterTurn)
        compositor->setRootTransform(AffineTransform { 0, 1, -1, 0, 100, 0 });

    compositor->setSkipsCoveredViews(false);
    GLImage whole = render();
    EXPECT_EQ(compositor->lastFrame().viewsCovered, 0u) << c.name;
    compositor->setSkipsCoveredViews(true);
    for (int frame = 0; frame < 2; ++frame) { // as drawn, then with the backings kept
        GLImage skipped = render();
        EXPECT_EQ(compositor->lastFrame().viewsCovered, c.covered) << c.name;
        ASSERT_EQ(skipped.rgba.size(), whole.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.rgba.size(); ++i)
            differing += whole.rgba[i] != skipped.rgba[i];
        EXPECT_EQ(differing, 0u) << c.name;
    }
}

// A frame drawn in parts, each over the picture kept and cut to its part (as a window that
// keeps its picture is drawn where it changed), shows what the frame drawn whole shows. What
// an opaque view covers is found for the frame's first part only, and found again for the
// next frame's: a view the cover moved off is drawn again, one it moved onto is skipped.
TEST_F(CompositorTest, AFrameDrawnInPartsShowsTheWholeFrameAndFindsWhatIsCoveredEachFrame)
{
    auto under = View::viewWithFrame(Rect::make(10, 10, 30, 70));
    under->setBackgroundColor(kRedColor);
    auto other = View::viewWithFrame(Rect::make(70, 20, 20, 60));
    other->setBackgroundColor(kWhiteColor);
    auto cover = View::viewWithFrame(Rect::make(0, 0, 50, 100));
    cover->setBackgroundColor(kBlueColor);
    window->addSubview(*under);
    window->addSubview(*other);
    window->addSubview(*cover);
    auto inParts = [&] {
        uint32_t covered = 0;
        for (const Compositor::DrawnPart& part :
            { Compositor::DrawnPart { 0, 0, 100, 50 }, Compositor::DrawnPart { 0, 50, 100, 50 } }) {
            compositor->setDrawnPart(part);
            glEnable(GL_SCISSOR_TEST);
            glScissor(part.x, part.y, part.width, part.height);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            compositor->renderWindow(*window);
            covered += compositor->lastFrame().viewsCovered;
        }
        compositor->setDrawnPart(std::nullopt);
        glDisable(GL_SCISSOR_TEST);
        auto frame = testsupport::HeadlessGL::context().readPixels();
        EXPECT_TRUE(frame);
        return std::make_pair(frame ? *frame : GLImage {}, covered);
    };
    auto differing = [](const GLImage& a, const GLImage& b) {
        size_t count = a.rgba.size() == b.rgba.size() ? 0 : SIZE_MAX;
        for (size_t i = 0; count != SIZE_MAX && i < a.rgba.size(); ++i)
            count += a.rgba[i] != b.rgba[i];
        return count;
    };
    // The frame drawn whole by a compositor of its own, which skips nothing.
    Ref<Compositor> reference = makeRef<Compositor>(100, 100, 1);
    reference->setSkipsCoveredViews(false);
    auto drawnWhole = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        reference->renderWindow(*window);
        auto frame = testsupport::HeadlessGL::context().readPixels();
        EXPECT_TRUE(frame);
        return frame ? *frame : GLImage {};
    };
    GLImage whole = drawnWhole();
    auto [first, firstCovered] = inParts();
    EXPECT_EQ(differing(first, whole), 0u);
    EXPECT_EQ(firstCovered, 2u) << "the red view, in each part";

    // The cover moves off the red view and onto the white one.
    cover->setFrame(Rect::make(60, 0, 40, 100));
    whole = drawnWhole();
    auto [second, secondCovered] = inParts();
    EXPECT_EQ(differing(second, whole), 0u);
    EXPECT_TRUE(pixelNear(second, 20, 50, { 255, 0, 0, 255 })) << "the red view shows again";
    EXPECT_EQ(secondCovered, 2u) << "the white view, in each part";
    reference->purge();
}

constexpr Rect kWholeWindow = Rect::make(0, 0, 100, 100);
constexpr Rect kLowerHalf = Rect::make(0, 50, 100, 50);
constexpr Rect kUpperHalf = Rect::make(0, 0, 100, 50);
constexpr Color kNoColor { 0, 0, 0, 0 };

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorCoveredTable,
    testing::Values(
        // The window and the backdrop, the panel and the badge go under a filling scene, and
        // so does the scene view's own background.
        CoveredCase { "filling scene", true, kWholeWindow, 1, false, kRedColor, 4 },
        // The backdrop covers the window; the scene draws only part of its box.
        CoveredCase { "scene not filling", false, kWholeWindow, 1, false, kNoColor, 1 },
        // An opaque background covers as a filling scene does.
        CoveredCase { "opaque scene background", false, kWholeWindow, 1, false, kBlueColor, 4 },
        CoveredCase { "scene half transparent", true, kWholeWindow, 0.5f, false, kNoColor, 1 },
        CoveredCase { "scene in a rounded clip", true, kWholeWindow, 1, true, kNoColor, 1 },
        // The panel lies inside the upper half; the badge only partly.
        CoveredCase { "upper half", true, kUpperHalf, 1, false, kNoColor, 2 },
        CoveredCase { "lower half", true, kLowerHalf, 1, false, kNoColor, 1 },
        CoveredCase { "upper half turned", true, kUpperHalf, 1, false, kNoColor, 2, true }),
    [](const testing::TestParamInfo<CoveredCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Draws a green quad over its viewport and counts how often it was asked to.
class CountedGreenScene : public GreenQuadScene {
public:
    void drawSceneInViewport(GLSceneView& view, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        ++draws;
        GreenQuadScene::drawSceneInViewport(view, x, y, width, height);
    }
    int draws = 0;
};

// A full-window screen with an opaque background over the scene (a panel over the town):
// the scene is not drawn, and the picture is the one drawn with it. A screen that leaves a
// strip of the scene, or shows it through, has the scene drawn.
TEST_F(CompositorTest, AGLSceneWhollyUnderAnOpaqueScreenIsNotDrawn)
{
    auto scene = makeRef<CountedGreenScene>();
    auto sceneView = makeRef<GLSceneView>(Rect::make(0, 0, 100, 100));
    sceneView->setScene(scene.get());
    auto screen = View::viewWithFrame(Rect::make(0, 0, 100, 100));
    screen->setBackgroundColor(kBlueColor);
    auto words = View::viewWithFrame(Rect::make(20, 20, 30, 10));
    words->setBackgroundColor(kWhiteColor);
    screen->addSubview(*words);
    window->addSubview(*sceneView);
    window->addSubview(*screen);

    compositor->setSkipsCoveredViews(false);
    GLImage whole = render();
    EXPECT_EQ(scene->draws, 1);
    compositor->setSkipsCoveredViews(true);
    GLImage skipped = render();
    EXPECT_EQ(scene->draws, 1) << "the scene under the screen";
    EXPECT_EQ(compositor->lastFrame().viewsCovered, 2u) << "the window and the scene view";
    EXPECT_EQ(skipped.rgba, whole.rgba);

    struct Case {
        const char* name;
        Rect frame;
        float alpha;
    };
    for (const Case& c : { Case { "a strip of the scene shows", Rect::make(0, 0, 100, 99), 1.f },
             Case { "the screen is see-through", Rect::make(0, 0, 100, 100), 0.9f } }) {
        screen->setFrame(c.frame);
        screen->setAlpha(c.alpha);
        const int before = scene->draws;
        render();
        EXPECT_EQ(scene->draws, before + 1) << c.name;
    }
}

// A board drawn in one colour over its whole bounds, or with its top-left corner left
// clear, on a background colour of its own.
class BoardView : public View {
public:
    BoardView(const Rect& frame, bool clearCorner)
        : View(frame)
        , clearCorner(clearCorner)
    {
    }
    void drawRect(const Rect&) override
    {
        GraphicsContext* context = currentGraphicsContext();
        ASSERT_NE(context, nullptr);
        context->setFillColor(Color { 0.2f, 0.6f, 0.9f, 1 });
        context->fillRect(bounds());
        if (clearCorner)
            context->clearRect(Rect::make(0, 0, 6, 6));
    }
    bool clearCorner;
};

struct OpaqueBoardCase {
    const char* name;
    Rect frame;
    AffineTransform transform;
    float alpha;
    bool clearCorner;
    bool backgroundLeftOut; // its background is not drawn, and its quads go unblended
};

class CompositorOpaqueBoardTable : public CompositorTest, public testing::WithParamInterface<OpaqueBoardCase> { };

// An opaque backing laid one texel to a pixel hides its own background and needs no
// blending: leaving the background out and drawing it unblended (with the opaque view
// under it, in one call) keeps every pixel. A backing that is not opaque, not at full
// opacity, turned, scaled or between pixels keeps its background, and the call that
// draws that see-through background blends.
TEST_P(CompositorOpaqueBoardTable, ABackgroundUnderItsOwnOpaqueBackingIsLeftOutPixelForPixel)
{
    const OpaqueBoardCase& c = GetParam();
    auto under = View::viewWithFrame(Rect::make(5, 5, 90, 90));
    under->setBackgroundColor(Color { 0.9f, 0.3f, 0.1f, 1 });
    auto board = makeRef<BoardView>(c.frame, c.clearCorner);
    board->setBackgroundColor(Color { 1, 1, 0, 0.8f });
    board->setTransform(c.transform);
    board->setAlpha(c.alpha);
    window->addSubview(*under);
    window->addSubview(*board);

    compositor->setSkipsCoveredViews(false);
    GLImage whole = render();
    EXPECT_EQ(compositor->lastFrame().backgroundsCovered, 0u) << c.name;
    EXPECT_EQ(compositor->lastFrame().unblendedDraws, 0u) << c.name;
    compositor->setSkipsCoveredViews(true);
    for (int frame = 0; frame < 3; ++frame) { // as drawn, then with the backing kept (its alpha baked in)
        GLImage skipped = render();
        EXPECT_EQ(compositor->lastFrame().backgroundsCovered, c.backgroundLeftOut ? 1u : 0u) << c.name;
        EXPECT_EQ(compositor->lastFrame().unblendedDraws > 0, c.backgroundLeftOut) << c.name;
        ASSERT_EQ(skipped.rgba.size(), whole.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < whole.rgba.size(); ++i)
            differing += whole.rgba[i] != skipped.rgba[i];
        EXPECT_EQ(differing, 0u) << c.name << ", frame " << frame;
    }
}

// A screen whose root is clear but whose full-size board is opaque (a backdrop picture
// over the whole window) hides the town's scene as an opaque background does: the scene is
// not drawn and the picture stays. A board with a clear corner leaves the scene drawn.
TEST_F(CompositorTest, AGLSceneUnderAScreensOpaqueBoardIsNotDrawn)
{
    for (bool clearCorner : { false, true }) {
        SCOPED_TRACE(clearCorner ? "a clear corner" : "opaque");
        const std::vector<Ref<View>> before = window->subviews();
        for (const Ref<View>& child : before)
            child->removeFromSuperview();
        auto scene = makeRef<CountedGreenScene>();
        auto sceneView = makeRef<GLSceneView>(Rect::make(0, 0, 100, 100));
        sceneView->setScene(scene.get());
        auto screen = View::viewWithFrame(Rect::make(0, 0, 100, 100));
        auto board = makeRef<BoardView>(Rect::make(0, 0, 100, 100), clearCorner);
        screen->addSubview(*board);
        window->addSubview(*sceneView);
        window->addSubview(*screen);

        compositor->setSkipsCoveredViews(false);
        GLImage whole = render();
        compositor->setSkipsCoveredViews(true);
        const int drawsBefore = scene->draws;
        GLImage skipped = render();
        EXPECT_EQ(scene->draws, clearCorner ? drawsBefore + 1 : drawsBefore);
        EXPECT_EQ(skipped.rgba, whole.rgba);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorOpaqueBoardTable,
    testing::Values(OpaqueBoardCase { "opaque", Rect::make(20, 20, 50, 40), {}, 1, false, true },
        OpaqueBoardCase { "a clear corner", Rect::make(20, 20, 50, 40), {}, 1, true, false },
        OpaqueBoardCase { "seen through", Rect::make(20, 20, 50, 40), {}, 0.6f, false, false },
        OpaqueBoardCase { "turned", Rect::make(20, 20, 50, 40), AffineTransform::rotation(0.3f), 1, false, false },
        OpaqueBoardCase { "scaled", Rect::make(20, 20, 50, 40), AffineTransform::scale(1.3f, 1.3f), 1, false, false },
        OpaqueBoardCase { "between pixels", Rect::make(20.5f, 20, 50, 40), {}, 1, false, false }),
    [](const testing::TestParamInfo<OpaqueBoardCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

} // namespace

namespace {

// Every pixel another colour: red along x, green along y, blue across.
class RampScene : public GLScene {
public:
    void drawSceneInViewport(GLSceneView&, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        glViewport(x, y, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, 1, 1, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        const GLfloat corners[] = { 0, 0, 1, 0, 0, 1, 1, 1 };
        const GLfloat colors[] = { 0, 0, 1, 1, 1, 0, 0.5f, 1, 0, 1, 0.5f, 1, 1, 1, 0, 1 };
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, corners);
        glColorPointer(4, GL_FLOAT, 0, colors);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableClientState(GL_COLOR_ARRAY);
    }
};

// A 256 x 256 frame: large enough for solid quads drawn without a texture.
class CompositorLargeSolidTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(256, 256); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void TearDown() override { Application::reset(); }

    // The ramp with a see-through shade over it, laid as one view or as tiles of `tile`
    // points, drawn at the given alpha.
    GLImage shadeOverRamp(float tile, float alpha, Compositor::FrameStatistics& stats)
    {
        auto compositor = makeRef<Compositor>(256, 256, 1);
        auto window = Window::windowWithFrame(Rect::make(0, 0, 256, 256));
        auto sceneView = makeRef<GLSceneView>(Rect::make(0, 0, 256, 256));
        auto scene = makeRef<RampScene>();
        sceneView->setScene(scene.get());
        window->addSubview(*sceneView);
        for (float y = 0; y < 256; y += tile) {
            for (float x = 0; x < 256; x += tile) {
                auto shade = View::viewWithFrame(Rect::make(x, y, tile, tile));
                shade->setBackgroundColor(Color { 0.2f, 0.1f, 0.6f, 0.7f });
                shade->setAlpha(alpha);
                window->addSubview(*shade);
            }
        }
        compositor->renderWindow(*window);
        stats = compositor->lastFrame();
        auto frame = testsupport::HeadlessGL::context().readPixels();
        compositor->purge();
        EXPECT_TRUE(frame);
        return frame ? *frame : GLImage {};
    }
};

// A full-screen shade is drawn without the atlas's white texel, and blends to the very
// pixels the same colour sampled from it gives (small tiles of it are drawn that way).
TEST_F(CompositorLargeSolidTest, ALargeSolidQuadBlendsAsTheTexturedOnesDo)
{
    for (float alpha : { 1.0f, 0.6f }) {
        Compositor::FrameStatistics large, tiled;
        GLImage whole = shadeOverRamp(256, alpha, large);
        GLImage tiles = shadeOverRamp(32, alpha, tiled);
        EXPECT_EQ(large.untexturedDraws, 1u);
        EXPECT_EQ(tiled.untexturedDraws, 0u);
        ASSERT_EQ(whole.width, tiles.width);
        int differing = 0;
        for (uint32_t y = 0; y < whole.height; ++y) {
            for (uint32_t x = 0; x < whole.width; ++x) {
                GLPixel a = whole.pixelAt(x, y), b = tiles.pixelAt(x, y);
                differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
            }
        }
        EXPECT_EQ(differing, 0) << "alpha " << alpha;
        GLPixel corner = whole.pixelAt(0, 0), far = whole.pixelAt(255, 255);
        EXPECT_NE(corner.r, far.r); // the ramp shows through
    }
}

// Draws smooth discs where it is told, each in its colour; counts its drawings.
class RingsView : public View {
public:
    using View::View;
    struct Disc {
        Rect box;
        Color color;
    };
    void drawRect(const Rect&) override
    {
        ++drawings;
        GraphicsContext* context = currentGraphicsContext();
        for (const Disc& disc : discs) {
            context->setFillColor(disc.color);
            context->fillEllipseInRect(disc.box);
        }
    }
    std::vector<Disc> discs;
    int drawings = 0;
};

// Frames read the same, pixel for pixel.
::testing::AssertionResult sameFrames(const GLImage& got, const GLImage& expected)
{
    if (got.width != expected.width || got.height != expected.height)
        return ::testing::AssertionFailure() << "sizes differ";
    for (uint32_t y = 0; y < got.height; ++y) {
        for (uint32_t x = 0; x < got.width; ++x) {
            GLPixel a = got.pixelAt(x, y), b = expected.pixelAt(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b)
                return ::testing::AssertionFailure()
                    << "(" << x << ", " << y << ") is " << int(a.r) << " " << int(a.g) << " " << int(a.b)
                    << ", drawn whole " << int(b.r) << " " << int(b.g) << " " << int(b.b);
        }
    }
    return ::testing::AssertionSuccess();
}

struct PartCase {
    const char* name;
    std::function<void(View&)> place; // how the view is shown
};

class CompositorPartTable : public CompositorTest, public testing::WithParamInterface<PartCase> {
protected:
    // The window drawn by a compositor that never drew it before (twice: an alpha goes
    // into the texels at the second frame).
    GLImage drawnWhole()
    {
        auto fresh = makeRef<Compositor>(100, 100, 1);
        std::swap(fresh, compositor);
        render();
        GLImage frame = render();
        compositor->purge();
        std::swap(fresh, compositor);
        return frame;
    }
};

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorPartTable,
    testing::Values(PartCase { "upright", [](View&) {} },
        PartCase { "between_pixels",
            [](View& view) {
                view.setCenter({ 50.4f, 50.3f });
            } },
        PartCase { "at_a_steady_alpha", [](View& view) { view.setAlpha(0.5f); } },
        PartCase { "scaled", [](View& view) { view.setTransform(AffineTransform::scale(1.3f, 1.3f)); } },
        PartCase { "turned", [](View& view) { view.setTransform(AffineTransform::rotation(0.3f)); } }),
    [](const testing::TestParamInfo<PartCase>& info) { return std::string(info.param.name); });

// A backing keeps no copy of its pixels: a part drawn again is drawn alone and laid into
// the atlas beside what stays, and the frame is the one a whole drawing gives.
TEST_P(CompositorPartTable, APartDrawnAgainShowsWhatADrawingWholeShows)
{
    auto rings = makeRef<RingsView>(Rect::make(10, 10, 80, 80));
    rings->discs = { { Rect::make(3.5f, 4.25f, 30, 30), kRedColor }, { Rect::make(40, 40, 33.3f, 25), kBlueColor } };
    window->addSubview(*rings);
    GetParam().place(*rings);
    render();
    render();
    // A disc added over both halves of the old ones, its box between pixels.
    rings->discs.push_back({ Rect::make(20.25f, 30.5f, 30, 30), { 0, 1, 0, 0.6f } });
    rings->setNeedsDisplayInRect(Rect::make(20.25f, 30.5f, 30, 30));
    GLImage frame = render();
    EXPECT_EQ(rings->drawings, 2);
    EXPECT_LT(compositor->lastFrame().pixelsUploaded, 80u * 80) << "only the part went up";
    frame = render();
    EXPECT_TRUE(sameFrames(frame, drawnWhole()));
}

struct PackingCase {
    const char* name;
    bool warning; // packed after a memory warning (else after a screen closed)
};

class CompositorPackingTable : public CompositorTest, public testing::WithParamInterface<PackingCase> { };

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorPackingTable,
    testing::Values(PackingCase { "a_screen_closed", false }, PackingCase { "a_memory_warning", true }),
    [](const testing::TestParamInfo<PackingCase>& info) { return std::string(info.param.name); });

// The atlas packed again moves the texels of the views that stay from page to page, as
// they are (a baked alpha and a repeated edge too): nothing is drawn again, and the frame
// is the one a compositor drawing the views anew shows.
TEST_P(CompositorPackingTable, PackedAgainTheViewsShowAsTheyDid)
{
    // Three of these fill a page; their discs show in a grid at the frame's top left.
    std::vector<Ref<RingsView>> views;
    for (int i = 0; i < 9; ++i) {
        auto view = makeRef<RingsView>(Rect::make(float(i % 3) * 30 - 970, float(i / 3) * 30 - 300, 1000, 330));
        view->setBackgroundColor(std::nullopt);
        view->setOpaque(false);
        view->discs = { { Rect::make(975, 305, 15, 15), i % 2 ? kRedColor : kBlueColor },
            { Rect::make(980.5f, 312.25f, 10, 10), { 1, 1, 1, 0.5f } } };
        window->addSubview(*view);
        views.push_back(view);
    }
    views[4]->setAlpha(0.5f);
    views[7]->setCenter({ views[7]->center().x + 0.5f, views[7]->center().y + 0.25f }); // between pixels
    render();
    render();
    ASSERT_EQ(compositor->atlasPageCount(), 3u);
    std::vector<int> drawings;
    if (GetParam().warning) {
        for (int i : { 0, 5, 8 })
            views[size_t(i)]->removeFromSuperview();
        render(); // two thirds of the pages still in use: not packed on their own
        EXPECT_EQ(compositor->atlasPageCount(), 3u);
        Application::sharedApplication().receiveMemoryWarning();
    } else {
        for (int i : { 0, 1, 2, 3, 5 })
            views[size_t(i)]->removeFromSuperview();
    }
    for (auto& view : views)
        drawings.push_back(view->drawings);
    GLImage frame = render();
    EXPECT_EQ(compositor->atlasPageCount(), 2u);
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_EQ(views[i]->drawings, drawings[i]) << "view " << i << " drawn again";

    auto fresh = makeRef<Compositor>(100, 100, 1);
    std::swap(fresh, compositor);
    render();
    GLImage whole = render();
    compositor->purge();
    std::swap(fresh, compositor);
    EXPECT_TRUE(sameFrames(frame, whole));
}

} // namespace
