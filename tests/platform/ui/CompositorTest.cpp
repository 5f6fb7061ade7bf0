#include "platform/ui/Compositor.h"
#include "platform/gl/GL.h"
#include "platform/ui/Application.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/GraphicsContext.h"

#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numbers>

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
    // Red at 0.25 over white at 0.5 over black.
    EXPECT_TRUE(pixelNear(frame, 75, 25, { 159, 96, 96, 255 }, 4));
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
