#pragma once

// An engine sprite whose picture is cut to a shape and drawn as that shape's
// triangles. Its polygon is written into a slot of a world texture atlas that
// its batch pool (or batch node) hands out, and drawn with every other polygon
// of that atlas in one call. Vertex positions are recomputed only when the
// sprite is dirty or its pool forces it; hidden sprites keep their slot and
// write degenerate positions.

#include "view/engine/sprites/CCSprite.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/nodes/LGTextureAtlas.h"
#include "view/world/render/LGDrawingInfo.h"

#include <vector>

// The sprite's own polygon storage; `view()` hands it to an atlas.
struct lgPolygonData {
    std::vector<ccV3F_C4B_T2F> vertices;
    std::vector<uint16_t> indices;
    lgPolygon view() const
    {
        return { uint32_t(vertices.size()), vertices.data(), uint32_t(indices.size()), indices.data() };
    }
};

void lgPolygonRealloc(lgPolygonData& polygon, uint32_t vertexCount, uint32_t indexCount);
void lgPolygonFree(lgPolygonData& polygon);
void lgPolygonSetVertexColor(lgPolygonData& polygon, ccColor4B color);
// The multiplier colour only; offsets stay with the sprite.
void lgPolygonSetVertexColorTransform(lgPolygonData& polygon, const LGColorTransform& transform);
void lgPolygonSetVertexLocationf(lgPolygonData& polygon, float x, float y, float z);

inline constexpr uint32_t kLGAtlasIndexNone = 0xFFFFFFFF;

class LGPolygonSprite : public CCSprite, public LGColorTransformTarget {
public:
    LGPolygonSprite();
    ~LGPolygonSprite() override;

    // Creation (a missing shape is a programming error)
    void initWithTexture_shape_rotated(const Ref<CCTexture2D>& texture, const Ref<LGShape>& shape, bool rotated);
    void initWithTexture_shape(const Ref<CCTexture2D>& texture, const Ref<LGShape>& shape)
    {
        initWithTexture_shape_rotated(texture, shape, false);
    }
    void initWithTexture_rect_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated);
    void initWithTexture_rect(const Ref<CCTexture2D>& texture, const CGRect& rect)
    {
        initWithTexture_rect_rotated(texture, rect, false);
    }

    // Polygon and shape
    void initPolygon();
    void destroyPolygon() { lgPolygonFree(m_polygon); }
    const lgPolygonData& polygon() const { return m_polygon; }
    LGShape* shape() const { return m_shape.get(); }
    // A shape given here may be shared (frame data): the sprite rescales a copy of it.
    void setShape(const Ref<LGShape>& shape);

    // Texture rectangle (points unless the name says pixels)
    void setVertexRect(const CGRect& rect);
    void setTextureRect_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize) override;
    void setTextureRectInPixels_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize) override;
    void setTextureCoords(const CGRect& rect);

    // Vertex positions and atlas writes
    void updateVertexLocationsWithTransform_vertexZ(const CGAffineTransform& transform, float z);
    void updateVertexLocations();
    void updateTextureAtlasAtIndex_vertexZ_force(uint32_t slot, float z, bool force);
    void updateTextureAtlasAtIndex_force(uint32_t slot, bool force);
    void updateTextureAtlasAtIndex(uint32_t slot) { updateTextureAtlasAtIndex_force(slot, false); }
    void updateAtlasAtIndex(uint32_t slot);
    void updateTransform() override;
    bool shouldBeHidden() const { return m_shouldBeHidden; }
    const CGAffineTransform& transformToBatch() const { return m_transformToBatch; }

    // Batch membership: a batch pool or a batch node (not held), and the atlas it gave
    uint32_t atlasIndex() const { return CCSprite::atlasIndex(); }
    void setAtlasIndex(uint32_t index) override;
    CCNode* batchNode() const { return m_polygonBatchNode; }
    void setBatchNode(CCNode* batchNode);
    void useSelfRender() { setBatchNode(nullptr); }
    LGTextureAtlas* textureAtlas() const { return m_polygonAtlas; }
    void setTextureAtlas(LGTextureAtlas* atlas) { m_polygonAtlas = atlas; }
    bool recursiveDirty() const { return m_recursiveDirty; }
    bool hasChildren() const { return m_hasChildren; }

    // Transform walk: a culled sprite stops it for its whole subtree
    void updateWithTransform_block(const CGAffineTransform& parentTransform, const Block& block) override;
    void setNeedsUpdate() override;
    CGAffineTransform nodeToParentTransform() override { return localTransform(); }

    // Children: inside a pool they are ordinary children the pool collects
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void removeChild_cleanup(const Ref<CCNode>& child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild_z(const Ref<CCNode>& child, int32_t z) override;

    // Colour (the colour transform replaces the engine sprite's colour)
    void setColorTransform(const LGColorTransform& transform) override;
    LGColorTransform colorTransform() const;
    void setColor(ccColor3B color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool modify) override;
    void updateColor();

    // How a batch pool draws it (the default preset for a plain polygon sprite).
    virtual const LGDrawingInfo& drawingInfo() const { return LGDrawingInfoTable(kLGDrawingTagDefault); }

    // Never used: world sprites draw through a batch pool
    void draw() override { }
    // Nothing of its own (outside a batch pool or batch node, which draw it, nothing does).
    bool ownDrawingBox(CGRect& box) override;
    std::string dumpPolygon() const;

protected:
    Ref<LGShape> m_shape;
    bool m_ownsShape = false;
    lgPolygonData m_polygon;
    LGColorTransform m_colorTransform;
    LGColorTransform m_colorTransformUnmodified;
    bool m_shouldBeHidden = false;
    CGAffineTransform m_transformToBatch = CGAffineTransformIdentity;
    CCNode* m_polygonBatchNode = nullptr;
    LGTextureAtlas* m_polygonAtlas = nullptr;
};
