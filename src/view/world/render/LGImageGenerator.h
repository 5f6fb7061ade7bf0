#pragma once

// Renders a tree of world nodes off screen into a platform image: the game's pet
// and skin portraits. The generator owns one render texture of 256 x 256 points.
// A world sprite or world node is moved into a batch pool of its own for the
// drawing, fitted into the requested size, drawn upside down so the rows read
// back come out upright, and put back where it was.
//
// On the main thread the GL view's context draws. A thread without a current
// context gets one of its own for the call, sharing the GL view's textures (the
// director's GL view must exist), and drawing into the render texture through a
// framebuffer of its own; the tree must then be the caller's alone (not in the
// running scene). Generations take turns on the one render texture. The node is left
// exactly as it was found: under the same parent with the same z order and tag, at
// the same position and scale, with the same culling bits on every node of its tree.

#include "platform/graphics/Image.h"
#include "view/engine/support/CCGeometry.h"
#include "view/engine/support/ccTypes.h"

#include <cstdint>
#include <functional>
#include <mutex>

class CCNode;
class CCRenderTexture;

struct LGImageGeneratorParams {
    uint32_t width = 0; // points
    uint32_t height = 0;
    uint32_t depth = 32; // bits per pixel of the image: 32 or 16
    CGRect rect = CGRectNull; // part of the tree shown, in the node's parent space; null: all of it
    CGPoint offset; // where the rectangle lands in the render texture; infinite: centred
    float maxScale = 2;
    ccColor4F clearColor { 0, 0, 0, 0 };
    Ref<platform::Image> backgroundImage; // drawn centred behind the tree
};

LGImageGeneratorParams LGImageGeneratorParamsMake(uint32_t width, uint32_t height);

// The 16-bit pixel the 16-bit images hold: 5 bits of red, green and blue, no alpha.
constexpr uint16_t LGImageGeneratorPixel16(uint8_t r, uint8_t g, uint8_t b)
{
    return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// A rectangle (points) of a render texture read into an image. Depth 16 gives the
// colours a 16-bit image keeps (opaque, 5 bits a channel); any depth but 32 or 16
// is an assertion.
Ref<platform::Image> imageFromBufferWithRect_depth(CCRenderTexture& texture, const CGRect& rect, uint32_t depth);

class LGImageGenerator : public platform::Object {
public:
    static constexpr float kRenderTextureSide = 256;
    using CompletionBlock = std::function<void(Ref<platform::Image>)>;
    using RenderBlock = std::function<void(CCNode& container)>;

    // Made on first use; a subclass installs its own instance first.
    static Ref<LGImageGenerator> sharedGenerator();
    static void installSharedGenerator(const Ref<LGImageGenerator>& generator);
    // The shared instance when there is one (none is made).
    static Ref<LGImageGenerator> existingSharedGenerator();
    // Forgets the shared instance and its render texture (data reset, tests).
    static void resetSharedGenerator();

    LGImageGenerator();
    ~LGImageGenerator() override;
    // False when the render texture cannot be made.
    bool init();

    CCRenderTexture* renderTexture() const { return m_renderTexture.get(); }

    // Both call the completion block before they return.
    void generateImageForNodeHierarchy_withParams_renderBlock_completionBlock(
        CCNode& node, const LGImageGeneratorParams& params, const RenderBlock& render, const CompletionBlock& done);
    void generateImageForNodeHierarchy_withParams_completionBlock(
        CCNode& node, const LGImageGeneratorParams& params, const CompletionBlock& done);
    void generateSnapshotForNode_withOffset_withScale_withImageSize_renderBlock_completionBlock(CCNode& node,
        CGPoint offset, float scale, CGSize imageSize, const RenderBlock& render, const CompletionBlock& done);

private:
    struct Placement;
    Ref<platform::Image> render(
        CCNode& node, const LGImageGeneratorParams& params, const RenderBlock& render, const Placement* snapshot);
    Ref<platform::Image> drawImage(
        CCNode& node, const LGImageGeneratorParams& params, const RenderBlock& render, const Placement* snapshot);

    Ref<CCRenderTexture> m_renderTexture;
    std::mutex m_rendering; // one generation at a time draws into the render texture
};
