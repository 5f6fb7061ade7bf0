#pragma once

// A node that shows a rectangle of a texture (a whole image, part of one, or a
// sprite frame), with its own mirroring, colour and opacity. Drawn by itself, it keeps
// one quad in node space and draws it with a single GL call. Drawn by a batch node
// (CCSpriteBatchNode), it owns a slot in the batch node's atlas and, when something
// about it changed, writes its quad there already in the batch node's space; its
// setters only raise marks and the work happens once per frame in updateTransform.
//
// Drawing assumes the GL state every frame starts with: 2D texturing, blending
// with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) and the vertex, colour and
// texture-coordinate arrays enabled.

#include "view/engine/actions/CCFlipProtocol.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/nodes/CCRGBAProtocol.h"
#include "view/engine/sprites/CCSpriteFrame.h"
#include "view/engine/textures/CCTexture2D.h"

class CCSpriteBatchNode;
class CCTextureAtlas;

// Which parts of a parent sprite's transform a batch-drawn child sprite follows.
enum : int32_t {
    CC_HONOR_PARENT_TRANSFORM_TRANSLATE = 1 << 0,
    CC_HONOR_PARENT_TRANSFORM_ROTATE = 1 << 1,
    CC_HONOR_PARENT_TRANSFORM_SCALE = 1 << 2,
    CC_HONOR_PARENT_TRANSFORM_SKEW = 1 << 3,
    CC_HONOR_PARENT_TRANSFORM_ALL = 15,
};

// The slot of a sprite that has none.
inline constexpr uint32_t CCSpriteIndexNotInitialized = 0xFFFFFFFF;

// What the batch update reads of a node on the way to the batch node.
struct ccTransformValues {
    CGPoint pos; // position in pixels
    CGPoint scale;
    float rotation = 0;
    CGPoint skew;
    CGPoint ap; // anchor point in pixels
    bool visible = true;
};

class CCSprite : public CCNode, public CCRGBAProtocol, public CCFlipProtocol {
public:
    // Creation. Without an initialiser a sprite shows nothing: no texture, an empty rectangle.
    CCSprite();
    static Ref<CCSprite> sprite() { return makeRef<CCSprite>(); }
    // The whole texture.
    static Ref<CCSprite> spriteWithTexture(const Ref<CCTexture2D>& texture);
    static Ref<CCSprite> spriteWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect);
    static Ref<CCSprite> spriteWithSpriteFrame(const Ref<CCSpriteFrame>& frame);
    // None when the frame cache has no such frame (logged).
    static Ref<CCSprite> spriteWithSpriteFrameName(const std::string& name);
    // None when the image does not load.
    static Ref<CCSprite> spriteWithFile(const std::string& file);
    static Ref<CCSprite> spriteWithFile_rect(const std::string& file, const CGRect& rect);
    static Ref<CCSprite> spriteWithBatchNode_rect(CCSpriteBatchNode& batchNode, const CGRect& rect);
    bool initWithFile(const std::string& file);
    bool initWithFile_rect(const std::string& file, const CGRect& rect);
    bool initWithSpriteFrameName(const std::string& name);
    // A decoded image, cached under the key.
    static Ref<CCSprite> spriteWithCGImage_key(const platform::Image* image, const std::string& key);
    bool initWithCGImage_key(const platform::Image* image, const std::string& key);
    // The batch node's texture; the caller still adds the sprite as a child.
    void initWithBatchNode_rect(CCSpriteBatchNode& batchNode, const CGRect& rect);
    void initWithBatchNode_rect_rotated(CCSpriteBatchNode& batchNode, const CGRect& rect, bool rotated);
    void initWithBatchNode_rectInPixels(CCSpriteBatchNode& batchNode, const CGRect& rect);
    void initWithBatchNode_rectInPixels_rotated(CCSpriteBatchNode& batchNode, const CGRect& rect, bool rotated);
    void initWithTexture(const Ref<CCTexture2D>& texture);
    // Rectangles in points unless the name says pixels; the untrimmed size is the rectangle's.
    void initWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect);
    void initWithTexture_rect_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated);
    void initWithTexture_rectInPixels_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated);
    void initWithSpriteFrame(const Ref<CCSpriteFrame>& frame);
    std::string description() const override;

    // Texture rectangle
    // `untrimmedSize` (pixels) becomes the content size; the rectangle sits in it by the frame's offset.
    virtual void setTextureRectInPixels_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize);
    virtual void setTextureRect_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize);
    void setTextureRect(const CGRect& rect);
    const CGRect& textureRect() const { return m_rect; }
    const CGRect& textureRectInPixels() const { return m_rectInPixels; }
    bool textureRectRotated() const { return m_rectRotated; }
    // Where the quad's bottom-left corner lies in node space.
    CGPoint offsetPositionInPixels() const { return m_offsetPositionInPixels; }
    const ccV3F_C4B_T2F_Quad& quad() const { return m_quad; }

    // Frames
    virtual void setDisplayFrame(CCSpriteFrame& frame);
    void setDisplayFrameWithAnimationName_index(const std::string& animationName, uint32_t frameIndex);
    // False for no frame.
    virtual bool isFrameDisplayed(const CCSpriteFrame* frame) const;
    // A new frame of what the sprite shows now (its own flips are not part of it).
    virtual Ref<CCSpriteFrame> displayedFrame() const;

    // Mirroring (CCFlipProtocol)
    void setFlipX(bool flip) override;
    void setFlipY(bool flip) override;
    bool flipX() const { return m_flipX; }
    bool flipY() const { return m_flipY; }

    // Colour and opacity (CCRGBAProtocol)
    void setColor(ccColor3B color) override;
    // The colour as set when opacity modifies colour, else the drawn colour.
    ccColor3B color() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return m_opacity; }
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    // Texture and blending
    CCTexture2D* texture() const { return m_texture.get(); }
    // Also picks the blend function and colour rule the texture's alpha needs.
    virtual void setTexture(const Ref<CCTexture2D>& texture);
    ccBlendFunc blendFunc() const { return m_blendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc)
    {
        noteDrawingChanged();
        m_blendFunc = blendFunc;
    }

    // Drawing
    void draw() override;
    // Its quad, when it draws itself.
    bool ownDrawingBox(CGRect& box) override;

    // Mode: self-drawn, or batch-drawn in a slot of a batch node's atlas
    void useSelfRender();
    void useBatchNode(CCSpriteBatchNode& batchNode);
    bool usesBatchNode() const { return m_usesBatchNode; }
    void setUsesBatchNode(bool uses) { m_usesBatchNode = uses; }
    CCSpriteBatchNode* batchNode() const { return m_batchNode; }
    void setBatchNode(CCSpriteBatchNode* batchNode) { m_batchNode = batchNode; }
    CCTextureAtlas* textureAtlas() const { return m_textureAtlas; }
    void setTextureAtlas(CCTextureAtlas* atlas) { m_textureAtlas = atlas; }
    uint32_t atlasIndex() const { return m_atlasIndex; }
    // Virtual: a batch's re-sort moves sprites through here, and a sprite that keeps
    // its own slot data (the world's polygon sprite) must learn of the move to rewrite it.
    virtual void setAtlasIndex(uint32_t index) { m_atlasIndex = index; }
    bool dirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    int32_t honorParentTransform() const { return m_honorParentTransform; }
    void setHonorParentTransform(int32_t mask) { m_honorParentTransform = mask; }

    // Batch mode: the batch node calls these every frame / on every re-sort
    virtual void updateTransform();
    void getTransformValues(ccTransformValues& values) const;
    void setDirtyRecursively(bool dirty) override;
    void setReorderChildDirtyRecursively();
    void sortAllChildren() override;

    // Children (batch-drawn children are drawn by the same batch node)
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void reorderChild_z(const Ref<CCNode>& child, int32_t z) override;
    void removeChild_cleanup(const Ref<CCNode>& child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // Node setters: in batch mode they mark the quad for rewriting
    void setPosition(CGPoint position) override;
    void setPositionInPixels(CGPoint position) override;
    void setRotation(float degrees) override;
    void setSkewX(float degrees) override;
    void setSkewY(float degrees) override;
    void setScaleX(float scale) override;
    void setScaleY(float scale) override;
    void setScale(float scale) override;
    void setVertexZ(float z) override;
    void setAnchorPoint(CGPoint point) override;
    void setVisible(bool visible) override;
    void setIsRelativeAnchorPoint(bool relative) override;

protected:
    void updateTextureCoords(const CGRect& rectInPixels);
    void updateColor();
    void updateBlendFunc();

    void markDirtyForBatch();

private:
    void collapseQuad();

protected:
    // Shared with the world's polygon sprites, which draw the same picture as polygons.
    CCTextureAtlas* m_textureAtlas = nullptr; // the batch node's (not held)
    uint32_t m_atlasIndex = CCSpriteIndexNotInitialized;
    CCSpriteBatchNode* m_batchNode = nullptr; // not held: the batch node holds us
    int32_t m_honorParentTransform = CC_HONOR_PARENT_TRANSFORM_ALL;
    bool m_dirty = false;
    bool m_recursiveDirty = false;
    bool m_hasChildren = false;
    bool m_usesBatchNode = false;
    ccBlendFunc m_blendFunc;
    Ref<CCTexture2D> m_texture;
    CGRect m_rect;
    CGRect m_rectInPixels;
    bool m_rectRotated = false;
    bool m_rectFlipped = false; // the frame shown is flipped on both axes: turned by 180 degrees
    CGPoint m_offsetPositionInPixels;
    CGPoint m_unflippedOffsetPositionFromCenter;
    ccV3F_C4B_T2F_Quad m_quad {};
    uint8_t m_opacity = 255;
    ccColor3B m_color = ccWHITE; // drawn (premultiplied by opacity when opacity modifies colour)
    ccColor3B m_colorUnmodified = ccWHITE; // as set
    bool m_opacityModifyRGB = true;
    bool m_flipX = false;
    bool m_flipY = false;
};
