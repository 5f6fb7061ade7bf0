/*
 * Builds a sprite's polygon record from an LGShape and keeps it current in a batch's atlas.
 * initPolygon sizes the record and copies indices and colour, setTextureCoords fills the texture
 * coordinates, and the vertex location methods fill the positions; the first must run before the
 * other two. Changes set m_dirty, and an atlas update then recomputes positions and writes the
 * record at its slot. Shapes may be shared between sprites, so m_ownsShape tells whether one may
 * be resized in place. m_polygonBatchNode selects the pool, batch node or standalone path for
 * child handling.
 */
#include "view/world/nodes/LGPolygonSprite.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccMacros.h"
#include "view/world/nodes/LGBatchNode.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGSprite.h"

#include <typeinfo>

// Polygon records

void lgPolygonRealloc(lgPolygonData& polygon, uint32_t vertexCount, uint32_t indexCount)
{
    polygon.vertices.assign(vertexCount, ccV3F_C4B_T2F {});
    polygon.indices.assign(indexCount, 0);
}

void lgPolygonFree(lgPolygonData& polygon)
{
    polygon.vertices = {};
    polygon.indices = {};
}

void lgPolygonSetVertexColor(lgPolygonData& polygon, ccColor4B color)
{
    for (ccV3F_C4B_T2F& vertex : polygon.vertices)
        vertex.colors = color;
}

void lgPolygonSetVertexColorTransform(lgPolygonData& polygon, const LGColorTransform& transform)
{
    lgPolygonSetVertexColor(polygon, transform.colors);
}

// Gives every vertex the same point. The update methods pass zeros to collapse a hidden sprite to
// no area while its slot in the atlas stays taken.
void lgPolygonSetVertexLocationf(lgPolygonData& polygon, float x, float y, float z)
{
    for (ccV3F_C4B_T2F& vertex : polygon.vertices)
        vertex.vertices = { x, y, z };
}

// Creation

LGPolygonSprite::LGPolygonSprite()
{
    setIsDrawable(true);
    m_colorTransform = m_colorTransformUnmodified = LGColorTransformWithColor4ub(255, 255, 255, 255);
}

LGPolygonSprite::~LGPolygonSprite() = default;

// The order matters: initPolygon needs m_shape, and the texture rectangle comes last because
// setTextureCoords gives up unless the record already has a vertex for each one in the shape. The
// shape must not be null, as its box supplies the rectangle.
void LGPolygonSprite::initWithTexture_shape_rotated(
    const Ref<CCTexture2D>& texture, const Ref<LGShape>& shape, bool rotated)
{
    QV_ASSERT(shape, "initializing texture with nil shape");
    CGRect rect = shape->boundingBox();
    CCSprite::initWithTexture_rect_rotated(texture, rect, rotated);
    setIsDrawable(true);
    m_transformToBatch = CGAffineTransformIdentity;
    m_colorTransform = m_colorTransformUnmodified = LGColorTransformWithColor4ub(255, 255, 255, 255);
    m_shape = shape;
    m_ownsShape = false;
    initPolygon();
    setTextureRect_rotated_untrimmedSize(rect, rotated, rect.size);
}

void LGPolygonSprite::initWithTexture_rect_rotated(const Ref<CCTexture2D>& texture, const CGRect& rect, bool rotated)
{
    Ref<LGShape> shape = LGShape::rectangleWithBounds(rect);
    initWithTexture_shape_rotated(texture, shape, rotated);
    // Set last because the shape initializer clears it. Later resizes then change the rectangle in
    // place instead of copying it.
    m_ownsShape = true;
}

void LGPolygonSprite::initPolygon()
{
    if (!m_shape)
        return;
    lgPolygonRealloc(m_polygon, m_shape->vertexCount(), m_shape->indexCount());
    std::copy(m_shape->indices(), m_shape->indices() + m_shape->indexCount(), m_polygon.indices.begin());
    lgPolygonSetVertexColor(m_polygon, { m_color.r, m_color.g, m_color.b, m_opacity });
    m_dirty = true;
}

// Installs a shape that is treated as shared. initPolygon leaves positions and texture coordinates
// at zero, so a following setTextureRect call has to fill them. A null shape leaves the old record
// in place.
void LGPolygonSprite::setShape(const Ref<LGShape>& shape)
{
    noteDrawingChanged();
    if (shape.get() == m_shape.get())
        return;
    m_shape = shape;
    m_ownsShape = false;
    if (m_shape)
        initPolygon();
}

// Texture rectangle

void LGPolygonSprite::setVertexRect(const CGRect& rect)
{
    noteDrawingChanged();
    m_rect = rect;
    m_rectInPixels = CC_RECT_POINTS_TO_PIXELS(rect);
}

void LGPolygonSprite::setTextureRectInPixels_rotated_untrimmedSize(
    const CGRect& rect, bool rotated, CGSize untrimmedSize)
{
    float factor = CC_CONTENT_SCALE_FACTOR();
    setTextureRect_rotated_untrimmedSize(CC_RECT_PIXELS_TO_POINTS(rect), rotated,
        CGSizeMake(untrimmedSize.width / factor, untrimmedSize.height / factor));
}

// Fits the shape to `rect`, then refreshes what is derived from it. m_rectRotated is set first
// because setTextureCoords reads it; content size and m_rectInPixels are set before the offset
// that is computed from them.
void LGPolygonSprite::setTextureRect_rotated_untrimmedSize(const CGRect& rect, bool rotated, CGSize untrimmedSize)
{
    m_rectRotated = rotated;
    if (m_shape) {
        CGRect box = m_shape->boundingBox();
        bool resized = box.size.width != rect.size.width || box.size.height != rect.size.height
            || m_shape->scale() != LGShape::screenScale();
        if (resized && !m_ownsShape) {
            // The shape may be the frame data's own, shared by every sprite of the key.
            m_shape = m_shape->copy();
            m_ownsShape = true;
        }
        m_shape->updateBoundingBox(rect);
    } else {
        m_shape = LGShape::rectangleWithBounds(rect);
        m_ownsShape = true;
        initPolygon();
    }
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    CGSize content = contentSizeInPixels();
    // Centres the trimmed rectangle in the content size, then adds the trim offset, negated on a
    // flipped axis. For content 100 wide, a rectangle 80 wide and an offset of 5, x is 10 + 5 =
    // 15, or 10 - 5 = 5 when flipped.
    m_offsetPositionInPixels = ccp(
        (content.width - m_rectInPixels.size.width) / 2 + (m_flipX ? -1 : 1) * m_unflippedOffsetPositionFromCenter.x,
        (content.height - m_rectInPixels.size.height) / 2 + (m_flipY ? -1 : 1) * m_unflippedOffsetPositionFromCenter.y);
    if (m_polygonBatchNode)
        m_dirty = true;
    else
        updateVertexLocations();
}

void LGPolygonSprite::setTextureCoords(const CGRect& rect)
{
    noteDrawingChanged();
    if (!m_shape)
        return;
    // In a batch the coordinates must be fractions of the atlas texture, not of the sprite's own.
    CCTexture2D* texture = m_polygonAtlas ? m_polygonAtlas->texture() : m_texture.get();
    if (!texture || m_polygon.vertices.size() < m_shape->vertexCount())
        return;
    const float W = float(texture->pixelsWide());
    const float H = float(texture->pixelsHigh());
    const CGRect r = CC_RECT_POINTS_TO_PIXELS(rect);
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    const std::vector<CGPoint>& coords = m_shape->textureCoordinates();
    for (uint32_t i = 0; i < m_shape->vertexCount(); ++i) {
        const float p = coords[i].x, q = coords[i].y;
        ccTex2F& tex = m_polygon.vertices[i].texCoords;
        // Shape coordinates are pixel offsets within the rectangle. For x = 10, y = 20, w = 40, h
        // = 30, p = 5, q = 8, the numerators are (15, 28) plain, (45, 42) flipped and (32, 25)
        // rotated. A rotated frame lies on its side, so p runs along v and q runs backwards along
        // u, which makes h the extent along u.
        if (m_rectRotated)
            tex = { (x + h - q) / W, (y + p) / H };
        else if (m_rectFlipped)
            tex = { (x + w - p) / W, (y + h - q) / H };
        else
            tex = { (x + p) / W, (y + q) / H };
    }
}

// Vertex positions and atlas writes

void LGPolygonSprite::updateVertexLocationsWithTransform_vertexZ(const CGAffineTransform& t, float z)
{
    if (m_shape) {
        const CGPoint* vertices = m_shape->vertices();
        // The smaller count keeps both arrays in bounds when the shape and the record disagree.
        const uint32_t count = std::min<uint32_t>(m_shape->vertexCount(), uint32_t(m_polygon.vertices.size()));
        for (uint32_t i = 0; i < count; ++i) {
            float px = m_offsetPositionInPixels.x + vertices[i].x;
            float py = m_offsetPositionInPixels.y + vertices[i].y;
            m_polygon.vertices[i].vertices = { t.a * px + t.c * py + t.tx, t.b * px + t.d * py + t.ty, z };
        }
    }
    m_dirty = m_recursiveDirty = false;
}

void LGPolygonSprite::updateVertexLocations()
{
    updateVertexLocationsWithTransform_vertexZ(globalTransform(), vertexZ());
}

// Writes the record at `slot` with positions taken through globalTransform. They are rebuilt when
// `force` or m_dirty asks for it, but the atlas write happens either way, so an unchanged sprite
// can be placed in a different slot.
void LGPolygonSprite::updateTextureAtlasAtIndex_vertexZ_force(uint32_t slot, float z, bool force)
{
    m_shouldBeHidden = false;
    CCNode* up = parent();
    bool shown = visible() && !LGNodeIsCulled(*this) && (!up || up == m_polygonBatchNode || up->visible());
    if (shown) {
        if (force || m_dirty)
            updateVertexLocationsWithTransform_vertexZ(globalTransform(), z);
        if (m_polygonAtlas && !m_polygon.vertices.empty())
            m_polygonAtlas->updatePolygon_atIndex(m_polygon.view(), slot);
        m_dirty = m_recursiveDirty = false;
        return;
    }
    // This wipes the positions held in the record, so the next shown write needs `force` or
    // m_dirty to rebuild them.
    lgPolygonSetVertexLocationf(m_polygon, 0, 0, 0);
    if (m_polygonAtlas && !m_polygon.vertices.empty())
        m_polygonAtlas->updatePolygon_atIndex(m_polygon.view(), slot);
    m_shouldBeHidden = true;
}

void LGPolygonSprite::updateTextureAtlasAtIndex_force(uint32_t slot, bool force)
{
    updateTextureAtlasAtIndex_vertexZ_force(slot, vertexZ(), force);
}

// Works in the batch node's space, and a clean sprite writes nothing. A nested sprite joins its
// own matrix to the parent's stored m_transformToBatch, so a parent has to be updated before its
// children.
void LGPolygonSprite::updateAtlasAtIndex(uint32_t slot)
{
    QV_ASSERT(
        m_polygonBatchNode, "updateTransform is only valid when CCSprite is being renderd using an CCSpriteBatchNode");
    if (!m_dirty)
        return;
    CCNode* up = parent();
    if (visible() && (!up || up == m_polygonBatchNode || up->visible())) {
        m_transformToBatch = nodeToParentTransform();
        if (up && up != m_polygonBatchNode) {
            auto* parentSprite = dynamic_cast<LGPolygonSprite*>(up);
            QV_ASSERT(parentSprite, "Logic error in CCSprite. Parent must be a CCSprite");
            m_transformToBatch = CGAffineTransformConcat(m_transformToBatch, parentSprite->m_transformToBatch);
        }
        updateVertexLocationsWithTransform_vertexZ(m_transformToBatch, vertexZ());
        if (m_polygonAtlas && !m_polygon.vertices.empty())
            m_polygonAtlas->updatePolygon_atIndex(m_polygon.view(), slot);
        m_dirty = m_recursiveDirty = false;
        return;
    }
    // m_dirty stays set here, so positions are rebuilt by the first call after the sprite is shown
    // again.
    lgPolygonSetVertexLocationf(m_polygon, 0, 0, 0);
    if (m_polygonAtlas && !m_polygon.vertices.empty())
        m_polygonAtlas->updatePolygon_atIndex(m_polygon.view(), slot);
    m_shouldBeHidden = true;
}

void LGPolygonSprite::updateTransform()
{
    updateAtlasAtIndex(atlasIndex());
}

// Batch membership

void LGPolygonSprite::setAtlasIndex(uint32_t index)
{
    if (index == atlasIndex())
        return;
    CCSprite::setAtlasIndex(index);
    // The new slot does not hold this record yet, and updateAtlasAtIndex writes only for a dirty
    // sprite.
    m_dirty = true;
}

void LGPolygonSprite::setBatchNode(CCNode* batchNode)
{
    m_polygonBatchNode = batchNode;
    if (batchNode) {
        m_usesBatchNode = true;
        m_transformToBatch = CGAffineTransformIdentity;
        auto* node = dynamic_cast<LGBatchNode*>(batchNode);
        m_polygonAtlas = node ? node->textureAtlas() : nullptr;
        // Divides again by the texture now in use, whose size can differ from the previous one.
        setTextureCoords(m_rect);
        m_dirty = true;
        return;
    }
    m_usesBatchNode = false;
    CCSprite::setAtlasIndex(kLGAtlasIndexNone);
    m_polygonAtlas = nullptr;
    m_dirty = m_recursiveDirty = false;
    // Detached, the sprite gets a plain quad in its own space: an offset of (15, 5) with an 80 by
    // 40 rectangle spans (15, 5) to (95, 45).
    float x1 = m_offsetPositionInPixels.x, y1 = m_offsetPositionInPixels.y;
    float x2 = x1 + m_rectInPixels.size.width, y2 = y1 + m_rectInPixels.size.height;
    m_quad.bl.vertices = { x1, y1, 0 };
    m_quad.br.vertices = { x2, y1, 0 };
    m_quad.tl.vertices = { x1, y2, 0 };
    m_quad.tr.vertices = { x2, y2, 0 };
}

// Transform walk

void LGPolygonSprite::updateWithTransform_block(const CGAffineTransform& parentTransform, const Block& block)
{
    // Returns before the walk, so children are skipped too and m_dirty keeps its value for a later
    // pass.
    if (LGNodeIsCulled(*this))
        return;
    if (m_dirty)
        markTransformsDirty();
    CCNode::updateWithTransform_block(parentTransform, block);
}

void LGPolygonSprite::setNeedsUpdate()
{
    CCNode::setNeedsUpdate();
    m_dirty = true;
}

// Children

void LGPolygonSprite::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    QV_ASSERT(child, "Argument must be non-nil");
    if (auto* pool = dynamic_cast<LGBatchPool*>(m_polygonBatchNode)) {
        CCNode::addChild_z_tag(child, z, tag);
        pool->setTextureAtlasForNode(*child);
        setNeedsUpdate();
        child->setNeedsUpdate();
    } else if (auto* node = dynamic_cast<LGBatchNode*>(m_polygonBatchNode)) {
        auto* sprite = dynamic_cast<LGPolygonSprite*>(child.get());
        QV_ASSERT(sprite, "sprites must support polygon mapping");
        QV_ASSERT(sprite->texture() && node->texture() && sprite->texture()->name() == node->texture()->name(),
            "CCSprite is not using the same texture id");
        // The child is inserted and sorted first so that the slot lookup sees the final sibling
        // order.
        CCNode::addChild_z_tag(child, z, tag);
        CCNode::sortAllChildren();
        node->insertChild_inAtlasAtIndex(*sprite, node->atlasIndexForChild_atZ(*sprite, z));
    } else {
        CCNode::addChild_z_tag(child, z, tag);
    }
    ccNodeApplyFlag(child.get(), flags() & kLGCullingMask, true);
    m_hasChildren = true;
}

void LGPolygonSprite::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    // A node that is not a child here must not reach the batch's own removal below.
    if (!child || !children() || !children()->containsObject(child.get()))
        return;
    Ref<CCNode> held = child;
    if (auto* pool = dynamic_cast<LGBatchPool*>(m_polygonBatchNode))
        pool->removeChild_cleanup(child, cleanup);
    else if (auto* node = dynamic_cast<LGBatchNode*>(m_polygonBatchNode)) {
        if (auto* sprite = dynamic_cast<LGPolygonSprite*>(child.get()))
            node->removeSpriteFromAtlas(*sprite);
    }
    CCNode::removeChild_cleanup(child, cleanup);
    m_hasChildren = children() && children()->count() > 0;
}

void LGPolygonSprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (children()) {
        // Iterates a copy because each removal changes the child list.
        Ref<CCArray> snapshot = children()->copy();
        for (platform::Object* object : *snapshot)
            removeChild_cleanup(Ref<CCNode>(static_cast<CCNode*>(object)), cleanup);
    }
    m_hasChildren = false;
}

void LGPolygonSprite::reorderChild_z(const Ref<CCNode>& child, int32_t z)
{
    if (m_polygonBatchNode) {
        // A polygon batch node re-sorts its slots at its next visit; a pool sorts by its keys.
        auto* node = dynamic_cast<LGBatchNode*>(m_polygonBatchNode);
        if (node && child && z != child->zOrder()) {
            setReorderChildDirtyRecursively();
            node->reorderBatch(true);
        }
        CCNode::reorderChild_z(child, z);
        return;
    }
    CCSprite::reorderChild_z(child, z);
}

// Colour

void LGPolygonSprite::setColorTransform(const LGColorTransform& transform)
{
    noteDrawingChanged();
    m_colorTransformUnmodified = transform;
    m_colorUnmodified = { transform.colors.r, transform.colors.g, transform.colors.b };
    ccColor4B c = transform.colors;
    if (m_opacityModifyRGB) {
        c.r = uint8_t(c.r * c.a / 255);
        c.g = uint8_t(c.g * c.a / 255);
        c.b = uint8_t(c.b * c.a / 255);
    }
    m_color = { c.r, c.g, c.b };
    m_opacity = c.a;
    m_colorTransform = { c, transform.colorOffsets };
    updateColor();
}

LGColorTransform LGPolygonSprite::colorTransform() const
{
    return m_opacityModifyRGB ? m_colorTransformUnmodified : m_colorTransform;
}

// Builds a new transform with the current opacity; offsets set earlier are not carried over.
void LGPolygonSprite::setColor(ccColor3B color)
{
    setColorTransform(LGColorTransformWithColor4ub(color.r, color.g, color.b, m_opacity));
}

void LGPolygonSprite::setOpacity(uint8_t opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    // Starts from the unmultiplied colours, so fading to 0 and back to 255 restores them.
    LGColorTransform t = m_colorTransformUnmodified;
    t.colors.a = opacity;
    setColorTransform(t);
}

void LGPolygonSprite::setOpacityModifyRGB(bool modify)
{
    if (modify == m_opacityModifyRGB)
        return;
    // Must be read before the flag changes. Switching off with a colour of 200 at alpha 128 would
    // otherwise pick up the multiplied 100 as the new colour.
    LGColorTransform current = colorTransform();
    m_opacityModifyRGB = modify;
    setColorTransform(current);
}

void LGPolygonSprite::updateColor()
{
    noteDrawingChanged();
    lgPolygonSetVertexColorTransform(m_polygon, m_colorTransform);
    m_dirty = true;
}

std::string LGPolygonSprite::dumpPolygon() const
{
    std::string text;
    for (size_t i = 0; i < m_polygon.vertices.size(); ++i) {
        const ccV3F_C4B_T2F& v = m_polygon.vertices[i];
        text += platform::stringWithFormat("vertex[%lu] -> (%f, %f, %f) (%f, %f) (%u, %u, %u, %u)\n",
            static_cast<unsigned long>(i), double(v.vertices.x), double(v.vertices.y), double(v.vertices.z),
            double(v.texCoords.u), double(v.texCoords.v), unsigned(v.colors.r), unsigned(v.colors.g),
            unsigned(v.colors.b), unsigned(v.colors.a));
    }
    return text;
}

// Answers for these two exact types; another subclass gets false with a zero box unless it
// overrides this.
bool LGPolygonSprite::ownDrawingBox(CGRect& box)
{
    box = CGRectZero;
    return typeid(*this) == typeid(LGPolygonSprite) || typeid(*this) == typeid(LGSprite);
}
