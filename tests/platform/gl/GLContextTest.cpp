/*
 * Exercises headless GL contexts by drawing with plain glClear calls, reading the frame back
 * through readPixels or a PNG file, and comparing single pixels. The shared test picture differs
 * in one corner, so a read that came back upside down would show. The other tests follow which
 * context is current on a thread: after a creation, after a failed one, when a second context
 * appears or goes away, from another thread, and when the context is made in the background. GL
 * calls act on whichever context is current, so the order of creating, switching and clearing
 * matters throughout.
 */
#include "platform/gl/GLContext.h"

#include "platform/foundation/Assert.h"
#include "platform/gl/GL.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

using platform::GLContext;
using platform::GLPixel;

namespace {

constexpr GLPixel kOrange { 255, 128, 0, 255 };
constexpr GLPixel kGreen { 0, 255, 0, 255 };

// Orange everywhere, green in the 8 x 8 pixels at GL's origin (the bottom left).
void clearOrangeWithGreenCorner()
{
    // 128 / 255 is stored in an 8-bit channel as exactly 128, which lets the tests compare with
    // kOrange without a tolerance.
    glClearColor(1, 128 / 255.f, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // glClear respects the scissor box, so the second clear reaches only the corner; without it
    // the whole frame would turn green.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 8);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor test is context state: left on, it would confine the caller's later clears to
    // the corner as well.
    glDisable(GL_SCISSOR_TEST);
}

// QUILLVALE_HOME has to be set before these tests run, because a path cannot be built from the
// null that getenv returns for a missing variable.
std::filesystem::path home()
{
    return std::getenv("QUILLVALE_HOME");
}

} // namespace

class Platform_GLContext : public ::testing::TestWithParam<GLContext::DisplayKind> { };

TEST_P(Platform_GLContext, ClearsAndReadsBackTopRowFirst)
{
    Ref<GLContext> context = testsupport::HeadlessGL::create(64, 48, GetParam());
    if (!context)
        return;
    EXPECT_TRUE(context->isCurrent());
    // Depth for the scene; stencil for the views' shaped clips wherever the driver packs it with depth.
    GLint depthBits = 0, stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_GT(depthBits, 0);
    if (context->capabilities().hasExtension("GL_OES_packed_depth_stencil")) {
        EXPECT_GE(stencilBits, 8);
    }

    clearOrangeWithGreenCorner();
    auto image = context->readPixels();
    ASSERT_TRUE(image) << image.error().description();
    ASSERT_EQ(image->width, 64u);
    ASSERT_EQ(image->height, 48u);
    EXPECT_EQ(image->pixelAt(0, 47), kGreen); // GL's bottom left is the image's last row
    // GL row y becomes image row 47 - y, so green rows 0 to 7 land on rows 47 to 40. (7, 40) is
    // the corner's innermost green pixel and (8, 47) the first column outside it.
    EXPECT_EQ(image->pixelAt(7, 40), kGreen);
    EXPECT_EQ(image->pixelAt(8, 47), kOrange);
    EXPECT_EQ(image->pixelAt(0, 0), kOrange);
    EXPECT_EQ(image->pixelAt(63, 0), kOrange);

    // An error some earlier drawing left behind is not the read's own.
    glBlendFunc(0x1234, GL_ONE);
    // 0x1234 names no blend factor, so GL records an error that stays pending until glGetError
    // fetches it. The read below therefore starts with a stale error waiting.
    glBlendFunc(GL_ONE, 0x1234);
    auto afterStaleErrors = context->readPixels();
    ASSERT_TRUE(afterStaleErrors) << afterStaleErrors.error().description();
    EXPECT_EQ(afterStaleErrors->rgba, image->rgba);
    // The read has to have cleared the stale error too, not just looked past it, and to have
    // raised none itself.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// describeDisplayKind supplies the end of each test's name, so its text must differ per kind and
// hold only characters that GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(DisplayKinds, Platform_GLContext,
    ::testing::Values(GLContext::DisplayKind::Surfaceless, GLContext::DisplayKind::DevicePbuffer),
    [](const auto& info) { return std::string(platform::describeDisplayKind(info.param)); });

TEST(Platform_GLContextPNG, WrittenFrameReadsBackIdentical)
{
    Ref<GLContext> context = testsupport::HeadlessGL::create(40, 30);
    ASSERT_TRUE(context);
    clearOrangeWithGreenCorner();
    auto path = home() / "frame.png";
    ASSERT_TRUE(context->writePNG(path.string()));

    // The frame is read after the file is written, so the comparison also catches a write that
    // disturbs the framebuffer.
    auto frame = context->readPixels();
    auto written = platform::readPNG(path.string());
    ASSERT_TRUE(written) << written.error().description();
    EXPECT_EQ(written->width, 40u);
    EXPECT_EQ(written->height, 30u);
    EXPECT_EQ(written->rgba, frame->rgba);
    EXPECT_EQ(written->pixelAt(0, 29), kGreen);
}

TEST(Platform_GLContextPNG, UnwritableFolderIsAnErrorAndLeavesNothing)
{
    Ref<GLContext> context = testsupport::HeadlessGL::create(4, 4);
    ASSERT_TRUE(context);
    // The parent folder does not exist: the write must fail, and must not create the folder on the
    // way.
    auto result = context->writePNG((home() / "missing-folder" / "frame.png").string());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().domain, platform::GLImageErrorDomain);
    EXPECT_FALSE(std::filesystem::exists(home() / "missing-folder"));
}

TEST(Platform_GLContextFramebuffer, SizeTheDriverRefusesIsAnIncompleteFramebufferError)
{
    // 1u << 20 is 1048576 pixels wide. Nothing at all and far too much are expected to end in the
    // same error code.
    for (auto [width, height] : { std::pair { 0u, 0u }, std::pair { 1u << 20, 4u } }) {
        auto context = GLContext::createHeadless(width, height);
        ASSERT_FALSE(context) << width << " x " << height;
        EXPECT_EQ(context.error().domain, platform::GLContextErrorDomain);
        EXPECT_EQ(context.error().code, platform::GLContextErrorFramebufferIncomplete);
        EXPECT_EQ(GLContext::current(), nullptr); // the failed context did not stay current
    }
}

TEST(Platform_GLContextFramebuffer, FailedCreationLeavesTheThreadsContextCurrent)
{
    Ref<GLContext> working = testsupport::HeadlessGL::create(8, 8);
    ASSERT_TRUE(working);
    // The clear below comes without a makeCurrent, so it reaches the framebuffer of `working` only
    // if the failed creation gave the thread its context back.
    ASSERT_FALSE(GLContext::createHeadless(0, 0));
    EXPECT_TRUE(working->isCurrent());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(working->readPixels()->pixelAt(1, 1), kGreen);
}

TEST(Platform_GLContextCurrent, TwoContextsOnOneThreadKeepTheirOwnFrames)
{
    Ref<GLContext> first = testsupport::HeadlessGL::create(16, 16);
    Ref<GLContext> second = testsupport::HeadlessGL::create(16, 16);
    ASSERT_TRUE(first && second);
    // Creating a context makes it current, so the blue clear goes to `second` and the red one,
    // after the switch, to `first`.
    EXPECT_TRUE(second->isCurrent());
    EXPECT_FALSE(first->isCurrent());
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(first->makeCurrent());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // `first` is current here, yet `second` must deliver its own blue frame: readPixels reads the
    // context it is called on, not the current one.
    EXPECT_EQ(second->readPixels()->pixelAt(5, 5), (GLPixel { 0, 0, 255, 255 }));
    EXPECT_EQ(first->readPixels()->pixelAt(5, 5), (GLPixel { 255, 0, 0, 255 }));
    // Dropping the last reference to one context must not take the other's place as current away.
    second = nullptr;
    EXPECT_TRUE(first->isCurrent());
}

TEST(Platform_GLContextCurrent, ContextBelongsToTheThreadThatMadeIt)
{
    Ref<GLContext> context = testsupport::HeadlessGL::create(8, 8);
    ASSERT_TRUE(context);
    bool otherThreadSawNoContext = false;
    bool otherThreadWasRefused = false;
    // The thread only records what it saw; the checks follow on the test's own thread. join()
    // orders the writes before those reads, so plain bools are enough.
    std::thread other([&] {
        otherThreadSawNoContext = GLContext::current() == nullptr;
        try {
            (void)context->makeCurrent();
        } catch (const platform::AssertionFailedException&) {
            // The refusal arrives as an exception, which must be caught inside the lambda: one
            // that leaves a thread's function ends the whole process.
            otherThreadWasRefused = true;
        }
    });
    other.join();
    EXPECT_TRUE(otherThreadSawNoContext);
    EXPECT_TRUE(otherThreadWasRefused);
    EXPECT_EQ(GLContext::current(), context.get());
}

// A context made on another thread goes to the thread that asked for it the first time
// that thread needs one, draws there, and never becomes another thread's.
TEST(Platform_GLContextInBackground, TheAskingThreadTakesItWhenItFirstNeedsAContext)
{
    platform::HeadlessGLContextInBackground making(16, 16);
    // Starts as a non-null marker that is never dereferenced, so the null found after the join can
    // only have been written by the other thread.
    GLContext* otherThreadsContext = reinterpret_cast<GLContext*>(1);
    std::thread other([&] { otherThreadsContext = GLContext::current(); });
    other.join();
    EXPECT_EQ(otherThreadsContext, nullptr);

    // Asking is enough: without a makeCurrent or take(), current() hands the background context to
    // this thread. take() then returns that same context.
    GLContext* current = GLContext::current();
    ASSERT_NE(current, nullptr);
    platform::Expected<Ref<GLContext>> taken = making.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->get(), current);
    EXPECT_EQ((*taken)->width(), 16u);
    clearOrangeWithGreenCorner();
    // In a 16-pixel-high frame, image row 14 is GL row 1, inside the green corner; row 2 is GL row
    // 13, above it.
    EXPECT_EQ((*taken)->readPixels()->pixelAt(1, 14), kGreen);
    EXPECT_EQ((*taken)->readPixels()->pixelAt(10, 2), kOrange);
}

// While the thread has a context of its own, that one stays current: the one made in the
// background waits for `take()`. One that could not be made says why, and leaves the
// thread as it was.
TEST(Platform_GLContextInBackground, AnOwnContextStaysCurrentAndAFailureSaysWhy)
{
    Ref<GLContext> own = testsupport::HeadlessGL::create(8, 8);
    ASSERT_TRUE(own);
    platform::HeadlessGLContextInBackground making(4, 4);
    EXPECT_EQ(GLContext::current(), own.get());
    platform::Expected<Ref<GLContext>> taken = making.take();
    ASSERT_TRUE(taken);
    EXPECT_TRUE((*taken)->isCurrent());
    EXPECT_EQ(making.take()->get(), taken->get()) << "taken once, the same context after";

    // The thread must be left without a context here, or the null expected below would say nothing
    // about the refused creation.
    own = nullptr;
    taken = Ref<GLContext>();
    GLContext::clearCurrent();
    platform::HeadlessGLContextInBackground refused(0, 0);
    EXPECT_EQ(GLContext::current(), nullptr);
    platform::Expected<Ref<GLContext>> none = refused.take();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, platform::GLContextErrorFramebufferIncomplete);
    EXPECT_EQ(GLContext::current(), nullptr);
}
