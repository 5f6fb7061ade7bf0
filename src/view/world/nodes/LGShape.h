#pragma once

// A polygon cut around the visible part of a sprite frame: vertices in pixels
// relative to the frame rectangle (y up), a triangle list of 16-bit indices,
// the frame's box in points and the transparent margins the packed image lacks.
// Texture coordinates are pixels inside the frame rectangle, y down.
//
// Shapes from frame data are shared through the frame data cache; a sprite that
// must rescale one works on its own copy.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "view/engine/support/CCGeometry.h"

#include <cstdint>
#include <vector>

struct LGPadding {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const LGPadding&) const = default;
};

// Limits on shapes read from files: 16-bit indices address at most this many vertices.
inline constexpr uint32_t kLGShapeMaxVertices = 65535;

class LGShape : public platform::Object {
public:
    // The scale shapes are made at and rescaled with: the screen's pixels per point.
    static float screenScale();

    // Corners top-left, bottom-left, top-right, bottom-right of the rectangle's size.
    static Ref<LGShape> rectangleWithBounds(const CGRect& rect);
    // The diamond top, left, right, bottom.
    static Ref<LGShape> isoTileWithBounds(const CGRect& rect);
    // None (logged) when the dictionary holds no usable polygon or the rectangle is empty.
    static Ref<LGShape> shapeWithDictionary_rect(const platform::Value& dictionary, const CGRect& rect);
    static Ref<LGShape> shapeWithDictionary_rect_scale(
        const platform::Value& dictionary, const CGRect& rect, float scale);

    void initWithVertexCapacity(uint32_t count);
    // `points` (count of them, or none) in points; no indices.
    void initWithPoints_capacity_rect(const CGPoint* points, uint32_t count, const CGRect& rect);
    void initWithPoints_indices_vertexCount_rect(
        const CGPoint* points, const uint16_t* indices, uint32_t vertexCount, const CGRect& rect);
    void initWithPoints_indices_vertexCount_rect_scale(
        const CGPoint* points, const uint16_t* indices, uint32_t vertexCount, const CGRect& rect, float scale);
    void initWithPoints_indices_vertexCount_rect_scale_texturePadding(const CGPoint* points, const uint16_t* indices,
        uint32_t vertexCount, const CGRect& rect, float scale, LGPadding padding);

    // An independent shape with the same vertices, indices, box and padding.
    Ref<LGShape> copy() const;

    // Copies `length` indices (nothing when they are the shape's own).
    void setIndices_length(const uint16_t* indices, uint32_t length);
    // Rescales the vertices to a rectangle of another size, and to the screen's scale when
    // the shape was made at another; a same-sized one at the same scale changes nothing.
    void updateBoundingBox(const CGRect& rect);
    // Made and filled on the first request.
    const std::vector<CGPoint>& textureCoordinates();
    void updateTextureCoordinates();
    // The transform applied to every vertex, into `out` (vertexCount points).
    void getTextureCoordinates(CGPoint* out) const;

    // Stored values
    LGPadding texturePadding() const { return m_texturePadding; }
    void setTexturePadding(LGPadding padding) { m_texturePadding = padding; }
    CGRect textureRect() const { return m_textureRect; }
    void setTextureRect(const CGRect& rect) { m_textureRect = rect; }
    CGRect boundingBox() const { return m_boundingBox; }
    void setBoundingBox(const CGRect& rect) { m_boundingBox = rect; }
    CGRect boundingBoxInPixels() const { return m_boundingBoxInPixels; }
    uint32_t vertexCount() const { return m_vertexCount; }
    void setVertexCount(uint32_t count);
    const CGPoint* vertices() const { return m_vertices.data(); }
    void setVertices(std::vector<CGPoint> vertices);
    uint32_t indexCount() const { return m_indexCount; }
    void setIndexCount(uint32_t count);
    const uint16_t* indices() const { return m_indices.data(); }
    void setIndices(std::vector<uint16_t> indices);
    float scale() const { return m_scale; }
    CGAffineTransform texCoordTransform() const { return m_texCoordTransform; }

private:
    void resetTexCoordTransform();

    CGRect m_boundingBox;
    CGRect m_boundingBoxInPixels;
    LGPadding m_texturePadding;
    CGRect m_textureRect;
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
    std::vector<CGPoint> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<CGPoint> m_textureVertices;
    bool m_hasTextureVertices = false;
    float m_scale = 1;
    CGAffineTransform m_texCoordTransform = CGAffineTransformIdentity;
};
