/*
 * Checks the GL view the director draws into: colour format, shared context, buffers, discards on
 * present, layout and the passing on of touches. Views made on one thread share a context but have
 * framebuffers of their own, and buffers that cannot be made come back to the caller as an error
 * value. The layout test goes through a running director, because a new frame size there must also
 * change the window size and draw a frame. The other tests make bare views.
 */
#include "support/DirectorTestSupport.h"

#include "platform/foundation/Error.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/layers/CCLayerColor.h"

#include <vector>

namespace {

// Records the touch sets the view passes on.
class TouchRecorder : public platform::Object, public EAGLTouchDelegate {
public:
    void touchesBegan_withEvent(const CCTouchSet&, platform::Object*) override { calls.push_back("began"); }
    void touchesMoved_withEvent(const CCTouchSet&, platform::Object*) override { calls.push_back("moved"); }
    void touchesEnded_withEvent(const CCTouchSet&, platform::Object*) override { calls.push_back("ended"); }
    void touchesCancelled_withEvent(const CCTouchSet&, platform::Object*) override { calls.push_back("cancelled"); }
    std::vector<std::string> calls;
};

} // namespace

using Engine_EAGLView = DirectorTest;

TEST_F(Engine_EAGLView, ColourFormatsAndOneContextPerThread)
{
    EXPECT_EQ(EAGLView::convertPixelFormat(kEAGLColorFormat565), uint32_t(GL_RGB565_OES));
    EXPECT_EQ(EAGLView::convertPixelFormat("EAGLColorFormatRGBA8"), uint32_t(GL_RGBA8_OES));
    // A string that names no format is not an error; it gives RGBA8.
    EXPECT_EQ(EAGLView::convertPixelFormat("anything"), uint32_t(GL_RGBA8_OES));

    Ref<EAGLView> a = EAGLView::viewWithFrame(CGRectMake(0, 0, 32, 48));
    Ref<EAGLView> b
        = EAGLView::viewWithFrame_pixelFormat_depthFormat(CGRectMake(0, 0, 16, 16), "other", GL_DEPTH_COMPONENT16_OES);
    ASSERT_TRUE(a && b);
    // A different colour format and depth buffer do not earn the second view a context of its own;
    // what has to differ is the framebuffer, checked below.
    EXPECT_EQ(a->context(), b->context());
    EXPECT_EQ(a->context(), ES1Renderer::mainThreadContext());
    // No format was named for this view, so 565 is the default it falls back on.
    EXPECT_EQ(a->renderer()->pixelFormat(), uint32_t(GL_RGB565_OES));
    EXPECT_EQ(a->surfaceSize(), CGSizeMake(32, 48));
    EXPECT_NE(a->renderer()->defaultFrameBuffer(), b->renderer()->defaultFrameBuffer());
    EXPECT_NE(a->renderer()->description().find("size = 32x48"), std::string::npos);

    // Multisampling is asked for but Mesa's GLES 1 has no multisample buffers.
    Ref<EAGLView> msaa
        = EAGLView::viewWithFrame_pixelFormat_depthFormat_preserveBackbuffer_sharegroup_multiSampling_numberOfSamples(
            CGRectMake(0, 0, 16, 16), kEAGLColorFormat565, 0, false, nullptr, true, 8);
    ASSERT_TRUE(msaa);
    // The 8 samples are a request with an upper bound, so the renderer may settle on fewer, down
    // to none, and still give a view.
    EXPECT_LE(msaa->renderer()->samplesToUse(), 8u);
}

// Another platform context made current and dropped (a suite's own headless context, a
// loader's) leaves no context current: the thread's context must be made current again
// before a new view makes its buffers, or they come out empty.
TEST_F(Engine_EAGLView, AViewAfterAnotherContextWasCurrentGetsItsBuffers)
{
    // Pins down the starting state: the thread's context exists and is current, so the null seen
    // later comes from the headless context.
    EAGLContext* context = ES1Renderer::mainThreadContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(EAGLContext::currentContext(), context);
    {
        auto other = platform::GLContext::createHeadless(4, 4);
        ASSERT_TRUE(other) << other.error().description();
        // The headless context is current for the platform but is no EAGLContext, so the engine's
        // query must answer null instead of the context it set last.
        EXPECT_EQ(EAGLContext::currentContext(), nullptr);
    }
    ASSERT_EQ(platform::GLContext::current(), nullptr);
    EXPECT_EQ(EAGLContext::currentContext(), nullptr);

    Ref<EAGLView> view = EAGLView::viewWithFrame(CGRectMake(0, 0, 16, 16));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->context(), context);
    EXPECT_NE(view->renderer()->defaultFrameBuffer(), 0u);
    EXPECT_TRUE(context->platformContext()->isCurrent());
}

TEST_F(Engine_EAGLView, IncompleteFramebufferIsAnErrorTheCallerSees)
{
    // Far beyond any renderbuffer size the driver allows.
    auto view = EAGLView::makeView(CGRectMake(0, 0, 100000, 100000), kEAGLColorFormat565, 0, false, false, 0);
    ASSERT_FALSE(view);
    // Domain and code together identify the failure, so a caller can tell it from other errors.
    EXPECT_EQ(view.error().domain, EAGLViewErrorDomain);
    EXPECT_EQ(view.error().code, EAGLViewErrorFramebufferIncomplete);

    // A view that was complete at 16 x 16 can still fail on a resize. The object survives that,
    // but its buffers cannot be bound until a frame that fits is set.
    auto good = EAGLView::makeView(CGRectMake(0, 0, 16, 16), kEAGLColorFormat565, 0, false, false, 0);
    ASSERT_TRUE(good);
    platform::Expected<void> resized = (*good)->setFrame(CGRectMake(0, 0, 100000, 100000));
    ASSERT_FALSE(resized);
    EXPECT_EQ(resized.error().code, EAGLViewErrorFramebufferIncomplete);
    // The bind runs twice: here for the exception's type, then again below to read its name.
    // Nothing is mended in between, so the second call throws as well.
    EXPECT_THROW((*good)->renderer()->bindBuffersToLayer(), platform::NamedException);
    try {
        (*good)->renderer()->bindBuffersToLayer();
    } catch (const platform::NamedException& exception) {
        EXPECT_EQ(exception.name(), "OpenGLFrameBufferBindException");
    }
    // A frame that fits makes the buffers complete again, so a failed resize is not final.
    EXPECT_TRUE((*good)->setFrame(CGRectMake(0, 0, 16, 16)));
    EXPECT_NO_THROW((*good)->renderer()->bindBuffersToLayer());
}

TEST_F(Engine_EAGLView, PresentingDiscardsOnlyTheDepthBuffer)
{
    auto withDepth
        = EAGLView::makeView(CGRectMake(0, 0, 16, 16), kEAGLColorFormat565, GL_DEPTH_COMPONENT16_OES, false, false, 0);
    auto without = EAGLView::makeView(CGRectMake(0, 0, 16, 16), kEAGLColorFormat565, 0, false, false, 0);
    ASSERT_TRUE(withDepth && without);
    // Discarding is an optional GL extension, so a driver without the entry point skips the test
    // instead of failing it.
    if (!platform::glFramebufferFunctions().discardFramebuffer)
        GTEST_SKIP() << "the driver has no framebuffer discard";
    // Forced on for both views, so the two counts can differ only through the depth buffer.
    for (EAGLView* view : { withDepth->get(), without->get() })
        view->setDiscardFramebufferSupported(true);
    (*withDepth)->swapBuffers();
    (*without)->swapBuffers();
    // The colour buffer holds the picture to be shown and must be kept. That leaves one attachment
    // to discard with depth and none without.
    EXPECT_EQ((*withDepth)->lastDiscardCount(), 1);
    EXPECT_EQ((*without)->lastDiscardCount(), 0);
}

TEST_F(Engine_EAGLView, LayoutResizesReshapesAndDrawsOneFrame)
{
    CCDirectorDisplayLink& director = makeDirector(true, 1, kCCDeviceOrientationPortrait);
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor_width_height(ccc4(255, 255, 255, 255), 10, 10));
    director.runWithScene(scene);
    // Gets the scene running before the frame count is taken, so the one extra frame counted below
    // comes from the resize alone.
    runRefreshes(1);
    uint32_t frames = director.totalFrames();

    // No refresh follows this call, so the new window size and the extra frame must both come
    // about inside setFrame.
    ASSERT_TRUE(director.openGLView()->setFrame(CGRectMake(0, 0, 200, 100)));
    EXPECT_EQ(director.openGLView()->surfaceSize(), CGSizeMake(200, 100));
    EXPECT_EQ(director.winSize(), CGSizeMake(200, 100));
    EXPECT_EQ(director.totalFrames(), frames + 1);
    auto frame = director.openGLView()->readPixels();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 200u);
    // Rows count from the top here: of 100 rows, row 95 is four above the lowest, inside the 10 x
    // 10 layer at the origin. The pixel at 50,50 lies outside the layer and shows the black
    // background.
    EXPECT_EQ(frame->pixelAt(5, 95), (platform::GLPixel { 255, 255, 255, 255 })); // bottom left, in the layer
    EXPECT_EQ(frame->pixelAt(50, 50), (platform::GLPixel { 0, 0, 0, 255 }));
    EXPECT_EQ(director.openGLView()->convertPointFromViewToSurface(ccp(100, 50)), ccp(100, 50));

    // An error some earlier drawing left behind is not the read's own.
    glBlendFunc(0x1234, GL_ONE);
    // 0x1234 is no blend factor, so the call above leaves an error pending, and GL keeps it until
    // glGetError is called. The read has to clear it first or it would report it as its own.
    auto afterStaleError = director.openGLView()->readPixels();
    ASSERT_TRUE(afterStaleError) << afterStaleError.error().description();
    // The refused call changed no GL state and nothing was drawn since, so both reads give the
    // same bytes.
    EXPECT_EQ(afterStaleError->rgba, frame->rgba);
}

TEST_F(Engine_EAGLView, TouchesGoUnchangedToALiveDelegate)
{
    auto view = EAGLView::makeView(CGRectMake(0, 0, 16, 16), kEAGLColorFormat565, 0, false, false, 0);
    ASSERT_TRUE(view);
    Ref<TouchRecorder> recorder = makeRef<TouchRecorder>();
    (*view)->setTouchDelegate(recorder.get());
    CCTouchSet touches { CCTouch::touchWithLocation_timestamp(ccp(1, 1), 0) };
    (*view)->touchesBegan_withEvent(touches, nullptr);
    (*view)->touchesMoved_withEvent(touches, nullptr);
    (*view)->touchesEnded_withEvent(touches, nullptr);
    (*view)->touchesCancelled_withEvent(touches, nullptr);
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "began", "moved", "ended", "cancelled" }));
    // The view does not keep its delegate alive: once this last reference goes, it answers null
    // instead of holding a dangling pointer.
    recorder = nullptr;
    EXPECT_EQ((*view)->touchDelegate(), nullptr);
    (*view)->touchesBegan_withEvent(touches, nullptr); // nobody to call
}
