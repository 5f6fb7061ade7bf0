#include "platform/foundation/Clock.h"
#include "platform/gl/GL.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"

#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace platform;

namespace {

// Stripes three points wide, each its own colour over a ramp, so that any shift of the
// picture between what is clipped and what is not shows.
class StripesView : public View {
public:
    StripesView(const Rect& frame, Color tint)
        : View(frame)
        , m_tint(tint)
    {
    }
    void drawRect(const Rect&) override
    {
        GraphicsContext* context = currentGraphicsContext();
        ASSERT_NE(context, nullptr);
        const Rect& b = bounds();
        for (int i = 0; float(i) * 3 < b.size.width; ++i) {
            float shade = 0.45f + 0.55f * float((i * 7) % 5) / 4;
            context->setFillColor({ m_tint.red * shade, m_tint.green * shade, m_tint.blue * shade, 1 });
            context->fillRect(Rect::make(b.origin.x + float(i) * 3, b.origin.y, 3, b.size.height));
        }
    }

private:
    Color m_tint;
};

// Slides a view along x between two places over a long time: at the fixed clock it stands
// part way, but it is animating, so its clip cannot hold it in one backing.
void slide(View& view, float from, float to)
{
    auto animation = BasicAnimation::animationWithKeyPath("position.x");
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(100);
    view.layer().addAnimation_forKey(*animation, "slide");
}

// How far (points of the view) a point of the view is outside its rounded bounds; below
// zero inside.
float distanceOutside(const View& view, Point local)
{
    const Rect& b = view.bounds();
    float r = std::min({ view.cornerRadius(), b.size.width / 2, b.size.height / 2 });
    float cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
    float qx = std::abs(local.x - cx) - (b.size.width / 2 - r);
    float qy = std::abs(local.y - cy) - (b.size.height / 2 - r);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

// A 100 x 100 pixel frame at scale 1 on a stopped clock, cleared to black before the
// window is drawn.
class CompositorMaskedClipTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::HeadlessGL::open(100, 100); }
    static void TearDownTestSuite() { testsupport::HeadlessGL::close(); }
    void TearDown() override
    {
        compositor->purge();
        Layer::resetAnimations();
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

    // The frame's pixel centre in a view's points (the window is at scale 1).
    Point local(const View& view, uint32_t x, uint32_t y) const
    {
        return view.convertPoint_fromView({ float(x) + 0.5f, float(y) + 0.5f }, window.get());
    }

    static int brightest(GLPixel p) { return std::max({ int(p.r), int(p.g), int(p.b) }); }
    static bool near(GLPixel a, GLPixel b, int tolerance)
    {
        return std::abs(int(a.r) - int(b.r)) <= tolerance && std::abs(int(a.g) - int(b.g)) <= tolerance
            && std::abs(int(a.b) - int(b.b)) <= tolerance;
    }

    ManualClock clock { 20 };
    Clock::ScopedOverride useClock { clock };
    Ref<Compositor> compositor = makeRef<Compositor>(100, 100, 1);
    Ref<Window> window = Window::windowWithFrame(Rect::make(0, 0, 100, 100));
};

struct ShapedClipCase {
    const char* name;
    Rect frame;
    float radius;
    AffineTransform transform; // about the clip's centre
};

class CompositorShapedClipTable : public CompositorMaskedClipTest,
                                  public testing::WithParamInterface<ShapedClipCase> { };

// A turned or rounded clip over moving contents: well inside its shape the frame is what
// the contents draw unclipped, well outside nothing of them shows, and along its edge the
// pixels take the part of the contents that the shape covers (not only all or nothing).
TEST_P(CompositorShapedClipTable, EdgesBlendInsideIsUnclippedNothingLeaks)
{
    const ShapedClipCase& c = GetParam();
    auto clip = View::viewWithFrame(c.frame);
    clip->setCornerRadius(c.radius);
    clip->setTransform(c.transform);
    clip->setClipsToBounds(true);
    auto contents = makeRef<StripesView>(
        Rect::make(-30, -30, c.frame.size.width + 60, c.frame.size.height + 60), Color { 1, 0.8f, 0.4f, 1 });
    window->addSubview(*clip);
    clip->addSubview(*contents);
    float x = contents->center().x;
    slide(*contents, x - 4.5f, x + 5.5f);

    GLImage clipped = render();
    EXPECT_EQ(compositor->lastFrame().maskedClips, 1u);
    EXPECT_EQ(compositor->lastFrame().stencilClips, 0u);
    render();
    EXPECT_EQ(compositor->clipTargetCount(), 1u) << "its target is kept from frame to frame";
    EXPECT_EQ(compositor->clipMaskCount(), 1u);
    clip->setClipsToBounds(false);
    GLImage unclipped = render();
    EXPECT_EQ(compositor->lastFrame().maskedClips, 0u);

    // The zoomed case's points are larger than pixels: distances in pixels.
    float pixelsPerPoint = std::sqrt(std::abs(c.transform.a * c.transform.d - c.transform.b * c.transform.c));
    int inside = 0, outside = 0, edge = 0, blended = 0, misplaced = 0, wrongInside = 0, leaks = 0;
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            float d = distanceOutside(*clip, local(*clip, x, y)) * pixelsPerPoint;
            GLPixel got = clipped.pixelAt(x, y), full = unclipped.pixelAt(x, y);
            if (d < -1.5f) {
                ++inside;
                wrongInside += !near(got, full, 2);
            } else if (d > 1.5f) {
                ++outside;
                leaks += brightest(got) > 2;
            } else if (std::abs(d) < 0.4f && brightest(full) >= 100) {
                // (An upright edge on whole pixels has every centre half a pixel from it: none here.)
                ++edge;
                float coverage = float(brightest(got)) / float(brightest(full));
                blended += coverage > 0.1f && coverage < 0.9f;
                // About the part of the pixel the shape covers: a half at the edge.
                misplaced += std::abs(coverage - std::clamp(0.5f - d, 0.0f, 1.0f)) > 0.45f;
            }
        }
    }
    EXPECT_GT(inside, 500) << c.name;
    EXPECT_GT(outside, 500) << c.name;
    EXPECT_EQ(wrongInside, 0) << c.name << ": the inside differs from the unclipped drawing";
    EXPECT_EQ(leaks, 0) << c.name << ": contents show outside the shape";
    EXPECT_GT(edge, 40) << c.name;
    EXPECT_GT(blended, edge / 3) << c.name << ": " << blended << " of " << edge << " edge pixels blended";
    EXPECT_EQ(misplaced, 0) << c.name;

    // Gone from the tree, its mask goes; the target stays for the next clip.
    clip->removeFromSuperview();
    render();
    EXPECT_EQ(compositor->clipMaskCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Compositor, CompositorShapedClipTable,
    testing::Values(ShapedClipCase { "turned", Rect::make(25, 25, 50, 50), 0, AffineTransform::rotation(0.4f) },
        ShapedClipCase { "rounded", Rect::make(20, 24, 60, 52), 16, {} },
        ShapedClipCase { "rounded between pixels", Rect::make(20.3f, 24.6f, 60, 52), 12, {} },
        ShapedClipCase { "turned and rounded", Rect::make(22, 26, 56, 48), 12, AffineTransform::rotation(-0.3f) },
        ShapedClipCase { "zoomed and rounded", Rect::make(30, 32, 40, 36), 8,
            AffineTransform::scale(1.6f, 1.6f).concat(AffineTransform::rotation(0.2f)) }),
    [](const testing::TestParamInfo<ShapedClipCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A rounded clip inside a turned one, both over moving contents, in a see-through
// container (drawn offscreen as a group) and holding a see-through group of its own: the
// inner contents show only where both shapes cover, with blended edges; the rest is what
// each draws unclipped.
TEST_F(CompositorMaskedClipTest, AClipInsideAClipCutsToBothShapes)
{
    auto container = View::viewWithFrame(Rect::make(0, 0, 100, 100));
    container->setAlpha(0.9f);
    auto outer = View::viewWithFrame(Rect::make(18, 18, 64, 64));
    outer->setTransform(AffineTransform::rotation(0.5f));
    outer->setCornerRadius(6);
    outer->setClipsToBounds(true);
    auto outerContents = makeRef<StripesView>(Rect::make(-20, -20, 104, 104), Color { 0.2f, 0.4f, 1, 1 });
    auto inner = View::viewWithFrame(Rect::make(26, 2, 50, 40));
    inner->setTransform(AffineTransform::rotation(-0.25f));
    inner->setCornerRadius(14);
    inner->setClipsToBounds(true);
    auto innerGroup = View::viewWithFrame(Rect::make(-20, -20, 90, 80));
    innerGroup->setAlpha(0.8f);
    auto innerContents = makeRef<StripesView>(Rect::make(0, 0, 90, 80), Color { 1, 0.3f, 0.1f, 1 });
    auto innerSpot = View::viewWithFrame(Rect::make(30, 30, 20, 20));
    innerSpot->setBackgroundColor(Color { 1, 1, 0, 1 });
    window->addSubview(*container);
    container->addSubview(*outer);
    outer->addSubview(*outerContents);
    outer->addSubview(*inner);
    inner->addSubview(*innerGroup);
    innerGroup->addSubview(*innerContents);
    innerGroup->addSubview(*innerSpot);
    slide(*outerContents, 30, 40);
    slide(*innerGroup, 20, 30);

    GLImage clipped = render();
    EXPECT_EQ(compositor->lastFrame().maskedClips, 2u);
    EXPECT_EQ(compositor->lastFrame().stencilClips, 0u);
    EXPECT_EQ(compositor->clipTargetCount(), 2u) << "one for each level";
    outer->setClipsToBounds(false);
    inner->setClipsToBounds(false);
    GLImage unclipped = render();
    inner->setClipsToBounds(true);
    innerGroup->setHidden(true);
    GLImage outerOnly = render(); // the outer clip over its own contents

    int inBoth = 0, wrongInBoth = 0, innerOutsideOuter = 0, leaks = 0, innerEdge = 0, innerBlended = 0,
        innerOutside = 0, wrongOuter = 0;
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            float dOuter = distanceOutside(*outer, local(*outer, x, y));
            float dInner = distanceOutside(*inner, local(*inner, x, y));
            GLPixel got = clipped.pixelAt(x, y);
            if (dOuter > 1.5f) {
                innerOutsideOuter += dInner < -1.5f;
                leaks += brightest(got) > 2;
            } else if (dOuter < -2 && dInner < -1.5f) {
                ++inBoth;
                wrongInBoth += !near(got, unclipped.pixelAt(x, y), 3);
            } else if (dOuter < -2 && dInner > 1.5f) {
                ++innerOutside;
                wrongOuter += !near(got, outerOnly.pixelAt(x, y), 2);
            } else if (dOuter < -2 && std::abs(dInner) < 0.4f) {
                // Between the inner contents and the outer ones under them: the red channel
                // moves from the outer's to the inner's.
                int from = outerOnly.pixelAt(x, y).r, to = unclipped.pixelAt(x, y).r;
                if (to - from >= 80) {
                    ++innerEdge;
                    float part = float(int(got.r) - from) / float(to - from);
                    innerBlended += part > 0.1f && part < 0.9f;
                }
            }
        }
    }
    EXPECT_GT(inBoth, 300);
    EXPECT_EQ(wrongInBoth, 0) << "where both shapes cover, the inner contents as drawn unclipped";
    EXPECT_GT(innerOutsideOuter, 20) << "the inner shape reaches past the outer one";
    EXPECT_EQ(leaks, 0) << "nothing shows outside the outer shape";
    EXPECT_GT(innerOutside, 300);
    EXPECT_EQ(wrongOuter, 0) << "outside the inner shape, the outer contents alone";
    EXPECT_GT(innerEdge, 20);
    EXPECT_GT(innerBlended, innerEdge / 3) << innerBlended << " of " << innerEdge << " inner edge pixels blended";
}

// Without texture targets (as on a driver that has none) a shaped clip is cut through
// the stencil buffer: its shape still holds, pixel by pixel.
TEST_F(CompositorMaskedClipTest, WithoutMasksTheStencilStillCuts)
{
    compositor->setMasksShapedClips(false);
    auto clip = View::viewWithFrame(Rect::make(20, 20, 60, 60));
    clip->setCornerRadius(20);
    clip->setClipsToBounds(true);
    auto contents = makeRef<StripesView>(Rect::make(-20, -20, 100, 100), Color { 1, 1, 1, 1 });
    window->addSubview(*clip);
    clip->addSubview(*contents);
    slide(*contents, 30, 32);
    GLImage frame = render();
    EXPECT_EQ(compositor->lastFrame().stencilClips, 1u);
    EXPECT_EQ(compositor->lastFrame().maskedClips, 0u);
    EXPECT_EQ(compositor->clipTargetCount(), 0u);
    EXPECT_GT(brightest(frame.pixelAt(50, 50)), 100);
    EXPECT_EQ(brightest(frame.pixelAt(23, 23)), 0);
}

} // namespace
