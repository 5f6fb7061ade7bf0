/*
 * Builds triangle-list polygons from fixed corners or from a parsed dictionary, and refits them
 * when the box or the screen scale changes. The initialisers all end in the one taking scale and
 * padding, which turns points into pixels and sets up the vertical flip for texture coordinates.
 * Those coordinates are derived from the vertices through m_texCoordTransform on the first
 * request, and later refits refresh them only if they were requested. Counts and lists are
 * separate state: the counts decide how much of a list is used, so set a count before its list.
 */
#include "view/world/nodes/LGShape.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/support/ccMacros.h"

#include <algorithm>
#include <cmath>

namespace {

// Two triangles, 0-1-2 and 3-2-1, sharing the edge between corners 1 and 2. With the corner orders
// used below both run counter-clockwise in y-up space, so a new corner order must keep 1 and 2 on
// the diagonal.
constexpr uint16_t kShapeQuadIndices[6] = { 0, 1, 2, 3, 2, 1 };

CGRect scaledShapeRect(const CGRect& r, float s)
{
    return CGRectMake(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

// A finite number, or none.
bool shapeNumber(const platform::Value& value, float& out)
{
    // On failure `out` keeps its old value; the padding reader relies on this for its zero
    // defaults.
    if (!value.isNumber())
        return false;
    double d = value.doubleValue();
    if (!std::isfinite(d))
        return false;
    out = float(d);
    return true;
}

uint32_t triangulationIndexCount(uint32_t vertexCount)
{
    // A polygon of n vertices splits into n - 2 triangles, so 5 vertices give 9 indices. Below 3
    // the unsigned subtraction would wrap round, hence the 0.
    return vertexCount >= 3 ? 3 * vertexCount - 6 : 0;
}

} // namespace

float LGShape::screenScale()
{
    return CC_CONTENT_SCALE_FACTOR();
}

Ref<LGShape> LGShape::rectangleWithBounds(const CGRect& rect)
{
    float w = rect.size.width, h = rect.size.height;
    // Corners start at (0, 0) whatever the rectangle's origin is; the origin survives only in the
    // bounding box.
    const CGPoint corners[4] = { { 0, h }, { 0, 0 }, { w, h }, { w, 0 } };
    auto shape = makeRef<LGShape>();
    shape->initWithPoints_capacity_rect(corners, 4, rect);
    shape->m_indices.assign(std::begin(kShapeQuadIndices), std::end(kShapeQuadIndices));
    shape->m_indexCount = 6;
    return shape;
}

Ref<LGShape> LGShape::isoTileWithBounds(const CGRect& rect)
{
    float w = rect.size.width, h = rect.size.height;
    const CGPoint corners[4] = { { w / 2, h }, { 0, h / 2 }, { w, h / 2 }, { w / 2, 0 } };
    auto shape = makeRef<LGShape>();
    shape->initWithPoints_capacity_rect(corners, 4, rect);
    shape->m_indices.assign(std::begin(kShapeQuadIndices), std::end(kShapeQuadIndices));
    shape->m_indexCount = 6;
    return shape;
}

void LGShape::initWithVertexCapacity(uint32_t count)
{
    initWithPoints_capacity_rect(nullptr, count, CGRectMake(0, 0, 1, 1));
}

void LGShape::initWithPoints_capacity_rect(const CGPoint* points, uint32_t count, const CGRect& rect)
{
    initWithPoints_indices_vertexCount_rect_scale_texturePadding(points, nullptr, count, rect, screenScale(), {});
}

void LGShape::initWithPoints_indices_vertexCount_rect(
    const CGPoint* points, const uint16_t* indices, uint32_t vertexCount, const CGRect& rect)
{
    initWithPoints_indices_vertexCount_rect_scale_texturePadding(points, indices, vertexCount, rect, screenScale(), {});
}

void LGShape::initWithPoints_indices_vertexCount_rect_scale(
    const CGPoint* points, const uint16_t* indices, uint32_t vertexCount, const CGRect& rect, float scale)
{
    initWithPoints_indices_vertexCount_rect_scale_texturePadding(points, indices, vertexCount, rect, scale, {});
}

// Passing no `points` leaves vertexCount vertices at zero to be filled later. Passing no `indices`
// leaves the index list and its count untouched, so callers that bring their own list set both
// afterwards.
void LGShape::initWithPoints_indices_vertexCount_rect_scale_texturePadding(const CGPoint* points,
    const uint16_t* indices, uint32_t vertexCount, const CGRect& rect, float scale, LGPadding padding)
{
    m_scale = scale;
    m_texturePadding = padding;
    m_vertexCount = vertexCount;
    m_vertices.assign(vertexCount, CGPoint {});
    m_boundingBox = rect;
    m_boundingBoxInPixels = scaledShapeRect(rect, scale);
    // Needs the pixel box assigned above, because the flip is made from its height.
    resetTexCoordTransform();
    if (points) {
        for (uint32_t i = 0; i < vertexCount; ++i)
            m_vertices[i] = { points[i].x * scale, points[i].y * scale };
    }
    // Reads a full triangulation from `indices`, so the caller must supply that many: 6 for 4
    // vertices.
    if (indices)
        setIndices_length(indices, triangulationIndexCount(vertexCount));
}

Ref<LGShape> LGShape::shapeWithDictionary_rect(const platform::Value& dictionary, const CGRect& rect)
{
    return shapeWithDictionary_rect_scale(dictionary, rect, screenScale());
}

Ref<LGShape> LGShape::shapeWithDictionary_rect_scale(const platform::Value& dictionary, const CGRect& rect, float scale)
{
    if (!dictionary.isDictionary())
        return {};
    float countValue = 0;
    if (!shapeNumber(dictionary["vertexCount"], countValue) || countValue < 1)
        return {}; // no shape: an ordinary case, not an error
    // Rescaling and padding divide by the box: a shape needs a box with an area.
    if (!(rect.size.width > 0) || !(rect.size.height > 0)) {
        LLOG_ERROR(LogGroup::LGameWorld, "shape refused: its frame has no width or height");
        return {};
    }
    // The range is checked before the cast to an integer, and a fractional count is refused rather
    // than rounded. The upper limit keeps every vertex reachable by a 16-bit index.
    if (countValue < 3 || countValue > float(kLGShapeMaxVertices) || countValue != std::floor(countValue)) {
        LLOG_ERROR(LogGroup::LGameWorld, "shape refused: vertex count %f", double(countValue));
        return {};
    }
    const uint32_t vertexCount = uint32_t(countValue);
    const platform::Value& vertexArray = dictionary["vertices"];
    // A longer array is accepted and its surplus ignored; a shorter one would be read past its
    // end.
    if (!vertexArray.isArray() || vertexArray.size() < vertexCount) {
        LLOG_ERROR(LogGroup::LGameWorld, "shape refused: fewer vertices than its count %u", vertexCount);
        return {};
    }
    std::vector<CGPoint> points(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const platform::Value& vertex = vertexArray[i];
        if (!shapeNumber(vertex["x"], points[i].x) || !shapeNumber(vertex["y"], points[i].y))
            return {}; // a null coordinate makes no shape
    }

    // Indices: up to "indexCount" of them (a full triangulation when missing), each
    // pointing at a vertex; entries a short list lacks stay 0. A shape without any
    // indices is a convex polygon, as the content tool cuts them, and is drawn as a fan
    // from its first vertex.
    uint32_t indexCount = triangulationIndexCount(vertexCount);
    float givenCount = 0;
    if (dictionary.contains("indexCount")) {
        // The limit allows more than a full triangulation: 4 vertices need 6 indices but may have
        // up to 12.
        if (!shapeNumber(dictionary["indexCount"], givenCount) || givenCount < 0 || givenCount > 3.f * vertexCount) {
            LLOG_ERROR(LogGroup::LGameWorld, "shape refused: index count out of range");
            return {};
        }
        indexCount = uint32_t(givenCount);
    }
    std::vector<uint16_t> indices(indexCount, 0);
    const platform::Value& indexArray = dictionary["indices"];
    if (!indexArray.isArray()) {
        // Each group of three starts at vertex 0 and takes the next two neighbours: for 4 vertices
        // the list is 0, 1, 2, 0, 2, 3. The min stops the fan at the last vertex when a larger
        // index count was given; the remaining entries stay 0 and form triangles without area.
        for (uint32_t i = 0; i < std::min(indexCount, triangulationIndexCount(vertexCount)); ++i)
            indices[i] = uint16_t(i % 3 == 0 ? 0 : i / 3 + i % 3);
    }
    const size_t available = indexArray.isArray() ? std::min<size_t>(indexArray.size(), indexCount) : 0;
    for (size_t i = 0; i < available; ++i) {
        float index = 0;
        // One bad index refuses the whole shape, since it would make the draw read a vertex
        // outside the polygon. A fraction is cut off later, which cannot push it out of range.
        if (!shapeNumber(indexArray[i], index) || index < 0 || index >= float(vertexCount)) {
            LLOG_ERROR(LogGroup::LGameWorld, "shape refused: index %zu does not name a vertex", i);
            return {};
        }
        indices[i] = uint16_t(index);
    }

    // Margins are optional one by one: a missing or non-numeric side stays 0 and does not refuse
    // the shape.
    LGPadding padding;
    if (const platform::Value* given = dictionary.find("texturePadding"); given && given->isDictionary()) {
        shapeNumber((*given)["top"], padding.top);
        shapeNumber((*given)["right"], padding.right);
        shapeNumber((*given)["bottom"], padding.bottom);
        shapeNumber((*given)["left"], padding.left);
    }

    auto shape = makeRef<LGShape>();
    // No indices are passed here because the initialiser would read a full triangulation, while
    // this list may be shorter. It is moved in afterwards together with its count.
    shape->initWithPoints_indices_vertexCount_rect_scale_texturePadding(
        points.data(), nullptr, vertexCount, rect, scale, padding);
    shape->m_indices = std::move(indices);
    shape->m_indexCount = indexCount;
    return shape;
}

Ref<LGShape> LGShape::copy() const
{
    // The vectors are copied by value, so rescaling the copy leaves a shared original as it was.
    auto shape = makeRef<LGShape>();
    shape->m_boundingBox = m_boundingBox;
    shape->m_boundingBoxInPixels = m_boundingBoxInPixels;
    shape->m_texturePadding = m_texturePadding;
    shape->m_textureRect = m_textureRect;
    shape->m_vertexCount = m_vertexCount;
    shape->m_indexCount = m_indexCount;
    shape->m_vertices = m_vertices;
    shape->m_indices = m_indices;
    shape->m_textureVertices = m_textureVertices;
    shape->m_hasTextureVertices = m_hasTextureVertices;
    shape->m_scale = m_scale;
    shape->m_texCoordTransform = m_texCoordTransform;
    return shape;
}

void LGShape::resetTexCoordTransform()
{
    // Keeps x and turns y over: with a box 40 pixels high, a vertex at y 40 maps to 0 and one at y
    // 0 maps to 40.
    m_texCoordTransform = CGAffineTransformMake(1, 0, 0, -1, 0, m_boundingBoxInPixels.size.height);
}

void LGShape::setIndices_length(const uint16_t* indices, uint32_t length)
{
    if (indices == m_indices.data() && !m_indices.empty())
        return;
    // The list grows but does not shrink here, so m_indexCount, not the vector's size, tells how
    // many entries are in use. Null `indices` only sets the count and makes room.
    if (m_indices.size() < length)
        m_indices.resize(length, 0);
    m_indexCount = length;
    if (indices)
        std::copy(indices, indices + length, m_indices.begin());
}

void LGShape::updateBoundingBox(const CGRect& rect)
{
    // The vertices are in pixels of the scale the shape was made at: a shape read before
    // the screen's scale was chosen (frame data loads before the textures) takes the
    // screen's pixels now.
    const float scale = screenScale();
    // Only size and scale are compared. A rectangle that merely moved returns here and the stored
    // origin stays.
    if (rect.size.width == m_boundingBox.size.width && rect.size.height == m_boundingBox.size.height
        && scale == m_scale)
        return;
    // Converts old pixels to new ones and is combined with the box ratio. Made at scale 1 and
    // shown at 2, with the box going from 10x20 to 20x20, sx is 4 and sy is 2, so a vertex at (5,
    // 10) lands on (20, 20), still the middle.
    const float pixels = m_scale > 0 ? scale / m_scale : 1;
    // A box without area cannot give a ratio; the vertices then keep their places.
    float sx = pixels, sy = pixels;
    if (m_boundingBox.size.width != 0 && m_boundingBox.size.height != 0) {
        sx *= rect.size.width / m_boundingBox.size.width;
        sy *= rect.size.height / m_boundingBox.size.height;
    }
    if (sx != 1 || sy != 1) {
        for (CGPoint& v : m_vertices) {
            v.x *= sx;
            v.y *= sy;
        }
    }
    // The old scale and box had to last until the ratios were taken. From here the order matters
    // too: the transform needs the new pixel height, and the texture coordinates need the new
    // transform.
    m_scale = scale;
    m_boundingBox = rect;
    m_boundingBoxInPixels = scaledShapeRect(rect, scale);
    resetTexCoordTransform();
    updateTextureCoordinates();
}

const std::vector<CGPoint>& LGShape::textureCoordinates()
{
    if (!m_hasTextureVertices) {
        // Set before the update call, which returns at once while the flag is false. Changing
        // vertices through the setters does not refresh the result; call updateTextureCoordinates
        // after that.
        m_hasTextureVertices = true;
        m_textureVertices.assign(m_vertexCount, CGPoint {});
        updateTextureCoordinates();
    }
    return m_textureVertices;
}

void LGShape::updateTextureCoordinates()
{
    if (!m_hasTextureVertices)
        return;
    const LGPadding& p = m_texturePadding;
    if ((p.top != 0 || p.right != 0 || p.bottom != 0 || p.left != 0) && m_boundingBox.size.width != 0
        && m_boundingBox.size.height != 0) {
        float scale = screenScale();
        // Squeezes the box into the part between the margins, which are in points. For a width of
        // 100 at scale 1 with left 10 and right 20, x 0 maps to 10 and x 100 to 80; y does the
        // same while being flipped.
        m_texCoordTransform = CGAffineTransformMake(1 - (p.right + p.left) / m_boundingBox.size.width, 0, 0,
            -(1 - (p.bottom + p.top) / m_boundingBox.size.height), p.left * scale,
            m_boundingBoxInPixels.size.height - p.bottom * scale);
    }
    m_textureVertices.resize(m_vertexCount);
    getTextureCoordinates(m_textureVertices.data());
}

void LGShape::getTextureCoordinates(CGPoint* out) const
{
    const CGAffineTransform& t = m_texCoordTransform;
    // `out` needs room for m_vertexCount points; the second bound guards the read from the vertex
    // list.
    for (uint32_t i = 0; i < m_vertexCount && i < m_vertices.size(); ++i) {
        const CGPoint& v = m_vertices[i];
        out[i] = { t.a * v.x + t.c * v.y + t.tx, t.b * v.x + t.d * v.y + t.ty };
    }
}

void LGShape::setVertexCount(uint32_t count)
{
    m_vertexCount = count;
    // Added vertices start at zero and surplus ones are dropped; box and texture coordinates are
    // not recomputed.
    m_vertices.resize(count);
}

void LGShape::setVertices(std::vector<CGPoint> vertices)
{
    m_vertices = std::move(vertices);
    // The list is fitted to the current count, so on a new shape, whose count is 0, setting
    // vertices first would discard them all.
    m_vertices.resize(m_vertexCount);
}

void LGShape::setIndexCount(uint32_t count)
{
    m_indexCount = count;
    // Unlike setIndices_length this also shortens the list. Added entries name vertex 0.
    m_indices.resize(count, 0);
}

void LGShape::setIndices(std::vector<uint16_t> indices)
{
    m_indices = std::move(indices);
    // Cut or zero-filled to the count set earlier; the values are not checked against the vertex
    // count.
    m_indices.resize(m_indexCount, 0);
}
