/*
 * Draws a node tree into one shared render texture and reads the middle of it back as an image.
 * The public entries lead to `render`, which takes the lock and, on a thread without a GL context,
 * makes one for the duration; `drawImage` then does the work. It moves the node under a temporary
 * root when the node is a world node, fits it, draws it upside down, puts the tree back and reads
 * the pixels. The caller's GL state is saved before the drawing and restored after the readback.
 */
#include "view/world/render/LGImageGenerator.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/MainThread.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCRenderTexture.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/nodes/LGSprite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Holds the shared generator; empty until one is made or installed, and again after a reset.
Ref<LGImageGenerator>& sharedImageGeneratorSlot()
{
    static Ref<LGImageGenerator> generator;
    return generator;
}

// Visits a node before its children. The block is handed down by reference, so whatever it gathers
// builds up over the whole tree.
template <typename Block> void forEachImageNode(CCNode& node, Block&& block)
{
    block(node);
    if (CCArray* children = node.children()) {
        for (uint32_t i = 0; i < children->count(); ++i)
            forEachImageNode(*static_cast<CCNode*>(children->objectAtIndex(i)), block);
    }
}

// The smallest box around both: (0, 0, 10, 10) and (5, -5, 10, 10) give (0, -5, 15, 15). An empty
// box still counts with its origin.
CGRect imageBoundsUnion(const CGRect& a, const CGRect& b)
{
    const float minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
    const float maxX = std::max(a.maxX(), b.maxX()), maxY = std::max(a.maxY(), b.maxY());
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

// The box of a node and of every node below it, in the node's parent space, in pixels:
// the engine's node-to-parent transforms are in pixels.
CGRect treeBoundingBoxInPixels(CCNode& node)
{
    CGRect bounds = node.boundingBoxInPixels();
    if (CCArray* children = node.children()) {
        // The recursion gives each child's box in this node's space; this transform lifts it into
        // the parent's space, where `bounds` already is.
        const CGAffineTransform toParent = node.nodeToParentTransform();
        for (uint32_t i = 0; i < children->count(); ++i) {
            const CGRect below = treeBoundingBoxInPixels(*static_cast<CCNode*>(children->objectAtIndex(i)));
            bounds = imageBoundsUnion(bounds, CGRectApplyAffineTransform(below, toParent));
        }
    }
    return bounds;
}

// The same in points.
CGRect treeBoundingBox(CCNode& node)
{
    return CC_RECT_PIXELS_TO_POINTS(treeBoundingBoxInPixels(node));
}

// The display the render texture maps its pixels from: the director's, or without one
// (tools, tests) the current viewport.
CGSize imageDisplaySizeInPixels()
{
    // A director whose display has no size yet falls through to the viewport as well.
    if (CCDirector* director = CCDirector::currentDirector()) {
        const CGSize size = director->displaySizeInPixels();
        if (size.width > 0 && size.height > 0)
            return size;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return CGSizeMake(float(viewport[2]), float(viewport[3]));
}

// The state the engine's drawing expects (the director's: its 2D projection of the display,
// the client arrays and texturing on, premultiplied blending), set for a picture and the
// caller's put back after it.
class ImageDrawingState {
public:
    explicit ImageDrawingState(CGSize display)
    {
        // Everything is read before the first change below. The two matrices are saved on GL's own
        // stacks, so each push here needs its pop in `restore`.
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        for (size_t i = 0; i < kCapabilities.size(); ++i)
            m_enabled[i] = glIsEnabled(kCapabilities[i]);
        for (size_t i = 0; i < kArrays.size(); ++i)
            m_arrays[i] = glIsEnabled(kArrays[i]);
        glGetIntegerv(GL_BLEND_SRC, &m_blendSource);
        glGetIntegerv(GL_BLEND_DST, &m_blendDestination);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // One unit is one display pixel, with the origin at the lower left; the depth range leaves
        // room for nodes at different z.
        glOrthof(0, display.width, 0, display.height, -1024, 1024);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // Called by hand after the readback, as that still uses the render texture. The pops select
    // each matrix stack first, because glPopMatrix acts on the current matrix mode.
    void restore()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        for (size_t i = 0; i < kCapabilities.size(); ++i)
            m_enabled[i] ? glEnable(kCapabilities[i]) : glDisable(kCapabilities[i]);
        for (size_t i = 0; i < kArrays.size(); ++i)
            m_arrays[i] ? glEnableClientState(kArrays[i]) : glDisableClientState(kArrays[i]);
        glBlendFunc(GLenum(m_blendSource), GLenum(m_blendDestination));
    }

private:
    // The saved flags are matched to these lists by position, so `m_enabled` and `m_arrays` must
    // have as many places as their lists.
    static constexpr std::array<GLenum, 4> kCapabilities { GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST, GL_ALPHA_TEST };
    static constexpr std::array<GLenum, 3> kArrays { GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY };
    GLint m_viewport[4] = {};
    std::array<GLboolean, 4> m_enabled {};
    std::array<GLboolean, 3> m_arrays {};
    GLint m_blendSource = GL_ONE, m_blendDestination = GL_ZERO;
};

// The GL view's context, whose textures a generator's own context shares.
platform::GLContext* glViewContext()
{
    // Any link may be missing, for instance without a director; the result is then null and there
    // is no context to share with.
    CCDirector* director = CCDirector::currentDirector();
    EAGLView* view = director ? director->openGLView() : nullptr;
    EAGLContext* context = view ? view->context() : nullptr;
    return context ? context->platformContext() : nullptr;
}

// A context of the generator's own, for a thread without one: it shares the GL view's
// textures and draws into the render texture through a framebuffer of its own (made
// framebuffers are not shared). Current from construction to destruction.
class GeneratorContext {
public:
    explicit GeneratorContext(CCRenderTexture& texture)
        : m_texture(texture)
        , m_madeFramebuffer(texture.framebuffer())
    {
        // Without a view context there is nothing to share textures with, so that case is turned
        // into the same kind of error a failed creation gives, and one assertion covers both.
        platform::GLContext* share = glViewContext();
        platform::Expected<Ref<platform::GLContext>> made = share
            ? platform::GLContext::createSharing(*share)
            : platform::Expected<Ref<platform::GLContext>>(
                platform::Error(platform::GLContextErrorDomain, platform::GLContextErrorNoDisplay));
        QV_ASSERT(made, "Failed to create image generator render context.");
        m_context = *made;
        // These calls act on the current context, so they have to follow its creation. The
        // framebuffer is attached to the render texture's own GL texture, which the new context
        // sees through sharing.
        const platform::GLFramebufferFunctions& fbo = platform::glFramebufferFunctions();
        fbo.genFramebuffers(1, &m_framebuffer);
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, m_framebuffer);
        fbo.framebufferTexture2D(
            GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture.texture()->name(), 0);
        const bool complete = fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
        // A constructor that does not finish runs no destructor, so the framebuffer and the
        // context are let go here, before the assertion.
        if (!complete)
            drop();
        QV_ASSERT(complete, "Failed to create image generator render context.");
        texture.setFramebuffer(m_framebuffer);
    }
    ~GeneratorContext()
    {
        // The render texture gets its first framebuffer name back before this one is deleted, so
        // it is not left with a name that no longer exists.
        m_texture.setFramebuffer(m_madeFramebuffer);
        drop();
    }
    GeneratorContext(const GeneratorContext&) = delete;
    GeneratorContext& operator=(const GeneratorContext&) = delete;

private:
    void drop()
    {
        // The framebuffer belongs to this context and has to be deleted while the context is still
        // current; only then is the context cleared and released.
        if (m_framebuffer)
            platform::glFramebufferFunctions().deleteFramebuffers(1, &m_framebuffer);
        m_framebuffer = 0;
        platform::GLContext::clearCurrent();
        m_context = nullptr;
    }

    CCRenderTexture& m_texture;
    uint32_t m_madeFramebuffer;
    uint32_t m_framebuffer = 0;
    Ref<platform::GLContext> m_context;
};

uint8_t expandImageChannel5(uint16_t value)
{
    // Repeats the top three bits in the low ones, so the range is filled at both ends: 31 becomes
    // 248 | 7 = 255, 16 becomes 128 | 4 = 132, and 0 stays 0. The value must be at most 31.
    return uint8_t((value << 3) | (value >> 2));
}

} // namespace

LGImageGeneratorParams LGImageGeneratorParamsMake(uint32_t width, uint32_t height)
{
    LGImageGeneratorParams params;
    params.width = width;
    params.height = height;
    params.depth = 32;
    // A null rectangle asks `drawImage` to measure the tree itself.
    params.rect = CGRectNull;
    // Infinity stands for "not given": `drawImage` tests each axis with isfinite and centres the
    // ones that are not finite.
    params.offset = CGPointMake(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity());
    params.maxScale = 2;
    params.clearColor = ccColor4F { 0, 0, 0, 0 };
    params.backgroundImage = nullptr;
    return params;
}

Ref<platform::Image> imageFromBufferWithRect_depth(CCRenderTexture& texture, const CGRect& rect, uint32_t depth)
{
    QV_ASSERT(depth == 32 || depth == 16, "Unsupported bit depth: %d", int(depth));
    // The rectangle is in points and is rounded to whole points before scaling: at scale 2 an
    // origin of 10.5 becomes 11 and then pixel 22, and a width of 41.7 becomes 41 and then 82
    // pixels.
    const float s = CC_CONTENT_SCALE_FACTOR();
    const int32_t x = int32_t(std::ceil(rect.origin.x) * s), y = int32_t(std::ceil(rect.origin.y) * s);
    const int32_t w = int32_t(std::trunc(rect.size.width) * s), h = int32_t(std::trunc(rect.size.height) * s);
    const CGSize available = texture.texture()->contentSizeInPixels();
    QV_ASSERT(
        float(w) <= available.width && float(h) <= available.height, "Image rect is larger than the render texture");
    // A rectangle less than one point wide or high has no pixels, and the caller gets no image.
    if (w <= 0 || h <= 0)
        return nullptr;
    // Four bytes a pixel make every row a multiple of four, so GL's default pack alignment adds no
    // padding and the buffer is exactly large enough.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4, 0);
    texture.begin();
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    texture.end();
    if (depth == 16) {
        // Depth 16 lowers the precision, not the storage: each colour channel goes down to 5 bits
        // and back up to 8, and alpha becomes opaque. The image still has four bytes a pixel.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            const uint16_t packed = LGImageGeneratorPixel16(pixels[i], pixels[i + 1], pixels[i + 2]);
            pixels[i] = expandImageChannel5((packed >> 10) & 31);
            pixels[i + 1] = expandImageChannel5((packed >> 5) & 31);
            pixels[i + 2] = expandImageChannel5(packed & 31);
            pixels[i + 3] = 255;
        }
    }
    return makeRef<platform::Image>(uint32_t(w), uint32_t(h), std::move(pixels), s);
}

// Shared instance

Ref<LGImageGenerator> LGImageGenerator::sharedGenerator()
{
    Ref<LGImageGenerator>& slot = sharedImageGeneratorSlot();
    if (!slot) {
        Ref<LGImageGenerator> generator = makeRef<LGImageGenerator>();
        // A generator that fails to initialise is not kept: the caller gets null and the next call
        // tries again.
        if (generator->init())
            slot = generator;
    }
    return slot;
}

Ref<LGImageGenerator> LGImageGenerator::existingSharedGenerator()
{
    // Unlike `sharedGenerator`, makes nothing; the result is null when there is no generator yet.
    return sharedImageGeneratorSlot();
}

void LGImageGenerator::installSharedGenerator(const Ref<LGImageGenerator>& generator)
{
    QV_ASSERT(!sharedImageGeneratorSlot(), "Attempted to allocate a second instance of a singleton.");
    sharedImageGeneratorSlot() = generator;
}

void LGImageGenerator::resetSharedGenerator()
{
    // Drops the slot's reference only; a caller still holding the generator keeps it alive.
    sharedImageGeneratorSlot() = nullptr;
}

LGImageGenerator::LGImageGenerator() = default;

LGImageGenerator::~LGImageGenerator() = default;

bool LGImageGenerator::init()
{
    const int32_t side = int32_t(kRenderTextureSide * CC_CONTENT_SCALE_FACTOR());
    m_renderTexture
        = CCRenderTexture::renderTextureWithWidth_height_pixelFormat(side, side, kTexturePixelFormat_RGBA8888);
    // Without its render texture a generator cannot draw, so `sharedGenerator` does not keep it.
    return m_renderTexture != nullptr;
}

// Generation

struct LGImageGenerator::Placement {
    // A ready-made fit for a snapshot: when one is passed, `drawImage` takes these values as they
    // are and measures nothing.
    CGPoint position;
    float scale;
    CGSize imageSize;
};

void LGImageGenerator::generateImageForNodeHierarchy_withParams_renderBlock_completionBlock(
    CCNode& node, const LGImageGeneratorParams& params, const RenderBlock& render, const CompletionBlock& done)
{
    // Everything runs before this method returns. The lock is released by the time the callback is
    // called, so the callback may ask for another picture; the image it gets may be null.
    Ref<platform::Image> image = this->render(node, params, render, nullptr);
    if (done)
        done(image);
}

void LGImageGenerator::generateImageForNodeHierarchy_withParams_completionBlock(
    CCNode& node, const LGImageGeneratorParams& params, const CompletionBlock& done)
{
    // The default way to draw: visit the container, which is the temporary batch pool for a world
    // node and the node itself otherwise.
    generateImageForNodeHierarchy_withParams_renderBlock_completionBlock(
        node, params, [](CCNode& container) { container.visit(); }, done);
}

void LGImageGenerator::generateSnapshotForNode_withOffset_withScale_withImageSize_renderBlock_completionBlock(
    CCNode& node, CGPoint offset, float scale, CGSize imageSize, const RenderBlock& render, const CompletionBlock& done)
{
    const float centre = kRenderTextureSide / 2;
    // The offset is the point, measured from the node's position, that lands in the middle of the
    // picture: an offset of (10, 20) puts the node 10 to the left of the texture's centre and 20
    // below it.
    const Placement snapshot { CGPointMake(centre - offset.x, centre - offset.y), scale, imageSize };
    // Filler for the shared signature: with a placement given, `drawImage` uses none of these
    // fields.
    LGImageGeneratorParams params = LGImageGeneratorParamsMake(0, 0);
    Ref<platform::Image> image = this->render(node, params, render, &snapshot);
    if (done)
        done(image);
}

Ref<platform::Image> LGImageGenerator::render(
    CCNode& node, const LGImageGeneratorParams& params, const RenderBlock& renderBlock, const Placement* snapshot)
{
    // One render texture serves all callers, and a context made below swaps its framebuffer, so
    // the lock covers both. It is declared before `ownContext` and therefore outlives it: the
    // framebuffer is put back before another thread gets its turn.
    std::lock_guard turn(m_rendering);
    // 9. A thread without a current context draws in one of its own, dropped after the
    // picture (everything made for the drawing is gone by then).
    std::optional<GeneratorContext> ownContext;
    if (!platform::GLContext::current())
        ownContext.emplace(*m_renderTexture);
    return drawImage(node, params, renderBlock, snapshot);
}

// Expects the lock to be held and a GL context to be current, both of which `render` sees to. The
// numbered steps depend on their order: save, measure, move, draw, put back, read.
Ref<platform::Image> LGImageGenerator::drawImage(
    CCNode& node, const LGImageGeneratorParams& params, const RenderBlock& renderBlock, const Placement* snapshot)
{
    const float side = kRenderTextureSide, centre = side / 2;
    // Keeps the node alive while it is out of its parent, whose reference may have been the last
    // one.
    Ref<CCNode> held(node);

    // 1. The container: world nodes draw through a batch pool of their own.
    Ref<CCNode> container = held;
    Ref<CCNode> root = held;
    // For a world node, `container` is the pool and `root` a fresh node in it; for any other node
    // both remain the node itself. Later steps tell the two cases apart by comparing with `held`.
    if (dynamic_cast<LGNodeProtocol*>(&node)) {
        Ref<LGBatchPool> pool = LGBatchPool::pool();
        pool->initWithCapacity(20);
        root = LGNode::node();
        pool->addChild(root);
        container = pool;
    }

    // 2. Everything the drawing changes, to put back.
    Ref<CCNode> parent(node.parent());
    // Adding the node to the temporary root replaces its order and tag, so they are noted now. The
    // reference to the parent, which may be null, keeps it alive until the node returns.
    const int32_t zOrder = node.zOrder(), tag = node.tag();
    const CGPoint position = node.position();
    const float scaleX = node.scaleX(), scaleY = node.scaleY();
    std::vector<std::pair<Ref<CCNode>, uint32_t>> cullingBits;
    forEachImageNode(
        node, [&](CCNode& each) { cullingBits.emplace_back(Ref<CCNode>(each), each.flags() & kLGCullingMask); });

    // 3-8. Fit the tree into the image.
    float k = 1;
    CGPoint placed;
    CGSize imageSize;
    if (snapshot) {
        k = snapshot->scale;
        placed = snapshot->position;
        imageSize = snapshot->imageSize;
    } else {
        // Measured while the node still has its own position and scale, as the box is in the space
        // of its parent.
        const CGRect rect = CGRectIsNull(params.rect) ? treeBoundingBox(node) : params.rect;
        float w = float(params.width), h = float(params.height);
        // One zero side is enough for both to come from the rectangle, cut to whole points: 40.6
        // by 30 gives an image of 40 by 30.
        if (params.width == 0 || params.height == 0) {
            w = std::trunc(rect.size.width);
            h = std::trunc(rect.size.height);
        }
        QV_ASSERT(w <= side && h <= side, "Image size (%d,%d) exceeds render texture size (%d,%d)", int(w), int(h),
            int(side), int(side));
        // The tighter side decides, and `maxScale` limits enlarging: a rectangle of 100 by 50 in
        // an image of 50 by 50 gives min(0.5, 1, 2) = 0.5. A side of zero length offers `maxScale`
        // and so avoids a division by zero.
        k = std::min({ rect.size.width > 0 ? w / rect.size.width : params.maxScale,
            rect.size.height > 0 ? h / rect.size.height : params.maxScale, params.maxScale });
        const float ox = std::isfinite(params.offset.x) ? params.offset.x : (side - rect.size.width * k) / 2;
        const float oy = std::isfinite(params.offset.y) ? params.offset.y : (side - rect.size.height * k) / 2;
        // The node's distance from the rectangle's corner shrinks or grows with it: position (30,
        // 40), corner (10, 20), scale 0.5 and offset (0, 0) place the node at (10, 10).
        placed = CGPointMake(ox + k * (position.x - rect.origin.x), oy + k * (position.y - rect.origin.y));
        imageSize = CGSizeMake(w, h);
    }
    if (container != held) {
        // Removed without cleanup, so its actions and scheduled calls survive the move.
        node.removeFromParentAndCleanup(false);
        // The root spans the whole texture and is anchored in its middle, so the turn in step 10
        // goes about the same centre that the readback rectangle is laid around.
        root->setContentSize(CGSizeMake(side, side));
        root->setAnchorPoint(CGPointMake(0.5f, 0.5f));
        root->setPosition(CGPointMake(centre, centre));
        root->addChild(held);
    }
    node.setPosition(placed);
    if (snapshot) {
        // A snapshot's scale replaces the node's own on both axes.
        node.setScale(k);
    } else {
        // The rectangle was measured with the node's own scale (and mirroring): fit that.
        node.setScaleX(scaleX * k);
        node.setScaleY(scaleY * k);
    }

    // 10. Upside down (turned and mirrored), so the rows read back come out upright.
    root->setRotation(180);
    // The turn negates both axes and the mirroring negates x again, so just y is flipped: a point
    // at (10, 5) from the centre is drawn at (10, -5). glReadPixels returns the bottom row first,
    // which makes that the top row of the image.
    root->setScaleX(-root->scaleX());
    // 11. Nothing is culled in a portrait.
    forEachImageNode(node, [](CCNode& each) { each.setFlag_mask_recursive(0, kLGCullingEnabled, false); });

    // 12-14. Draw, in the drawing state the engine's nodes expect whatever the caller's
    // is (a picture asked for while the views are composited finds their projection).
    ImageDrawingState callersState(imageDisplaySizeInPixels());
    const ccColor4F clear = snapshot ? ccColor4F { 0, 0, 0, 0 } : params.clearColor;
    m_renderTexture->beginWithClear_g_b_a(clear.red, clear.green, clear.blue, clear.alpha);
    // Drawn before the tree so that it lies behind it. If the texture cannot be made from the
    // image, the clear colour alone remains.
    if (!snapshot && params.backgroundImage) {
        Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
        if (texture->initWithImage(*params.backgroundImage)) {
            Ref<CCSprite> background = CCSprite::spriteWithTexture(texture);
            background->setAnchorPoint(CGPointMake(0.5f, 0.5f));
            background->setPosition(CGPointMake(centre, centre));
            background->visit();
        }
    }
    if (renderBlock)
        renderBlock(*container);
    m_renderTexture->end();

    // 15-17. Put everything back as it was.
    for (const auto& [each, bits] : cullingBits)
        each->setFlag_mask_recursive(bits, kLGCullingMask, false);
    if (container != held) {
        // The node has to leave the temporary root before its old parent can take it. A node that
        // had no parent ends up without one again.
        node.removeFromParentAndCleanup(false);
        if (parent)
            parent->addChild_z_tag(held, zOrder, tag);
    }
    node.setPosition(position);
    // The axes are restored separately, as a mirrored or stretched node has different scales on
    // them.
    node.setScaleX(scaleX);
    node.setScaleY(scaleY);
    // Off the main thread the root, which never ran, leaves without the cleanup that would
    // reach into the main thread's scheduler and action manager.
    if (root != held)
        root->removeFromParentAndCleanup(platform::isMainThread());

    // 18. The picture.
    Ref<platform::Image> image = imageFromBufferWithRect_depth(*m_renderTexture,
        CGRectMake(centre - imageSize.width / 2, centre - imageSize.height / 2, imageSize.width, imageSize.height),
        snapshot ? 32 : params.depth);
    // Comes after the readback, whose begin and end work on GL state too.
    callersState.restore();
    return image;
}
