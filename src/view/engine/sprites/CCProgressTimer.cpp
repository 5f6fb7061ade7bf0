/*
 * Turns a percentage into a short list of coloured, textured vertices and draws it with the
 * sprite's texture and blend function. setPercentage clamps the value and runs updateProgress,
 * which picks updateRadial or updateBar by type. Both work in texture coordinates and derive the
 * positions from them, so shape and picture stay together. Both reuse the vertices that have not
 * moved, so setType and setSprite clear the array to force a full rebuild at the next update.
 */
#include "view/engine/sprites/CCProgressTimer.h"

#include "platform/gl/GL.h"
#include "view/engine/support/CCGeometry.h"
#include "view/engine/textures/CCTextureCache.h"

#include <algorithm>
#include <limits>

namespace {

constexpr ccBlendFunc kProgressTimerDefaultBlend { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };
constexpr float kProgressTimerTwoPi = 6.2831855f;
// The corners, two bits each, read forwards for one sweep and backwards for the other.
constexpr uint32_t kProgressTextureCoords = 0x1E;

bool progressTimerBit(uint32_t bit)
{
    return ((kProgressTextureCoords >> bit) & 1) != 0;
}

// A unit texture point scaled to the texture's used part.
CGPoint progressTimerScaled(CGPoint unit, CGPoint tMax)
{
    return ccp(unit.x * tMax.x, unit.y * tMax.y);
}

} // namespace

// Creation

Ref<CCProgressTimer> CCProgressTimer::progressWithFile(const std::string& file)
{
    Ref<CCProgressTimer> timer = makeRef<CCProgressTimer>();
    if (!timer->initWithFile(file))
        return {};
    return timer;
}

Ref<CCProgressTimer> CCProgressTimer::progressWithTexture(const Ref<CCTexture2D>& texture)
{
    Ref<CCProgressTimer> timer = makeRef<CCProgressTimer>();
    timer->initWithTexture(texture);
    return timer;
}

bool CCProgressTimer::initWithFile(const std::string& file)
{
    // The texture is loaded before any state is touched, so a failed load leaves the timer as it
    // was.
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(file);
    if (!texture)
        return false;
    initWithTexture(texture);
    return true;
}

void CCProgressTimer::initWithTexture(const Ref<CCTexture2D>& texture)
{
    m_sprite = CCSprite::spriteWithTexture(texture);
    m_percentage = 0;
    m_vertexData.clear();
    // The anchor point is also the centre of the radial sweep: updateRadial scales it to texture
    // coordinates and starts the fan there.
    setAnchorPoint(ccp(0.5f, 0.5f));
    setContentSize(m_sprite->contentSize());
    m_type = kCCProgressTimerTypeRadialCCW;
}

// State

void CCProgressTimer::setPercentage(float percentage)
{
    noteDrawingChanged();
    if (m_percentage == percentage)
        return;
    // Clamping keeps alpha within 0 to 1 in the update methods, which keeps the computed points
    // inside the used part of the texture.
    m_percentage = std::clamp(percentage, 0.0f, 100.0f);
    updateProgress();
}

void CCProgressTimer::setType(int32_t type)
{
    noteDrawingChanged();
    if (type == m_type)
        return;
    // The old vertices cannot serve another type. updateBar skips its fixed corners when the array
    // is not empty, and a radial array can also hold four vertices, so the size alone would not
    // reveal the change.
    m_vertexData.clear();
    m_type = type;
}

void CCProgressTimer::setSprite(const Ref<CCSprite>& sprite)
{
    noteDrawingChanged();
    if (sprite == m_sprite)
        return;
    m_sprite = sprite;
    m_vertexData.clear();
}

// Geometry

CGPoint CCProgressTimer::maxTexCoord() const
{
    CCTexture2D* texture = m_sprite ? m_sprite->texture() : nullptr;
    return texture ? ccp(texture->maxS(), texture->maxT()) : CGPointZero;
}

// Maps a texture point to a position in pixels and turns the vertical axis over, since texture
// rows count down from the top. With a 64 by 32 image, maxS 1 and maxT 0.5, the point (0.5, 0)
// gives (32, 32), the middle of the top edge. The zero check guards the divisions.
ccVertex2F CCProgressTimer::vertexFromTexCoord(CGPoint texCoord) const
{
    CCTexture2D* texture = m_sprite ? m_sprite->texture() : nullptr;
    if (!texture || texture->maxS() == 0 || texture->maxT() == 0)
        return { 0, 0 };
    CGSize size = texture->contentSizeInPixels();
    return { texCoord.x * size.width / texture->maxS(), size.height * (1 - texCoord.y / texture->maxT()) };
}

CGPoint CCProgressTimer::boundaryTexCoord(uint32_t index) const
{
    if (index >= 4)
        return CGPointZero;
    // Walks the corners from 12 o'clock in the direction of the sweep. Clockwise, indices 0 to 3
    // give (1,0), (1,1), (0,1), (0,0); the other direction reads the same bit pairs from the high
    // end and gives the reverse order.
    if (m_type == kCCProgressTimerTypeRadialCW)
        return ccp(progressTimerBit(2 * index + 1), progressTimerBit(2 * index));
    if (m_type == kCCProgressTimerTypeRadialCCW)
        return ccp(progressTimerBit(7 - 2 * index), progressTimerBit(6 - 2 * index));
    return CGPointZero;
}

void CCProgressTimer::setVertexFromTexCoord(uint32_t index, CGPoint texCoord)
{
    m_vertexData[index].texCoords = { texCoord.x, texCoord.y };
    m_vertexData[index].vertices = vertexFromTexCoord(texCoord);
}

// Mirrors the texture point alone. The position was set from the unflipped point, so the visible
// shape stays put while the picture inside it is mirrored. It has to run once after each
// setVertexFromTexCoord, as a second run would undo the first.
void CCProgressTimer::flipVertex(uint32_t index, CGPoint tMax)
{
    if (m_sprite->flipX())
        m_vertexData[index].texCoords.u = tMax.x - m_vertexData[index].texCoords.u;
    if (m_sprite->flipY())
        m_vertexData[index].texCoords.v = tMax.y - m_vertexData[index].texCoords.v;
}

// Updates

void CCProgressTimer::updateProgress()
{
    if (!m_sprite)
        return;
    // The bar test relies on the four bar types having consecutive enum values. A type outside the
    // enum leaves the vertices as they are.
    if (m_type == kCCProgressTimerTypeRadialCCW || m_type == kCCProgressTimerTypeRadialCW)
        updateRadial();
    else if (m_type >= kCCProgressTimerTypeHorizontalBarLR && m_type <= kCCProgressTimerTypeVerticalBarTB)
        updateBar();
}

void CCProgressTimer::updateRadial()
{
    float alpha = m_percentage / 100.0f;
    CGPoint tMax = maxTexCoord();
    CGPoint centre = ccp(anchorPoint().x * tMax.x, anchorPoint().y * tMax.y);
    CGPoint topMid = ccp(centre.x, 0);
    // Texture y grows downwards, so a positive angle sweeps clockwise on screen. Clockwise at 25
    // percent turns the 12 o'clock point by a quarter to 3 o'clock; counterclockwise at 25 percent
    // turns it by three quarters to 9 o'clock.
    float angle = kProgressTimerTwoPi * (m_type == kCCProgressTimerTypeRadialCW ? alpha : 1 - alpha);
    CGPoint percentPoint = ccpRotateByAngle(topMid, centre, angle);

    uint32_t index = 0;
    CGPoint hit = topMid;
    if (alpha == 0) {
        index = 0;
    } else if (alpha == 1) {
        index = 4;
    } else {
        // Finds the edge the ray from the centre through percentPoint leaves by. r is the distance
        // along the ray in units of that segment; negative values lie behind the centre, and the
        // smallest other one is the nearest edge.
        float least = std::numeric_limits<float>::max();
        for (uint32_t i = 0; i <= 4; ++i) {
            uint32_t previous = (i + 3) % 4;
            CGPoint edge1 = progressTimerScaled(boundaryTexCoord(i % 4), tMax);
            CGPoint edge2 = progressTimerScaled(boundaryTexCoord(previous), tMax);
            // The top edge is split at 12 o'clock: its two halves are the first and last edges.
            if (i == 0)
                edge2 = ccpMidpoint(edge1, edge2);
            else if (i == 4)
                edge1 = ccpMidpoint(edge1, edge2);
            float s = 0, r = 0;
            if (!ccpLineIntersect(edge1, edge2, centre, percentPoint, &s, &r))
                continue;
            // Both halves of the top edge lie on the same line, so the ray meets them at the same
            // r. The range of s tells which half was really hit, and so whether the sweep has just
            // begun or is nearly done.
            if ((i == 0 || i == 4) && !(s >= 0 && s <= 1))
                continue;
            if (r >= 0 && r < least) {
                least = r;
                index = i;
            }
        }
        hit = ccpAdd(centre, ccpMult(ccpSub(percentPoint, centre), least));
    }

    // The fan holds the centre, the 12 o'clock point, the corners already passed and the end
    // point. Clockwise at 25 percent with a centred anchor, the right edge is hit, index is 1 and
    // count is 4. At 0 percent the three vertices enclose no area; at 100 percent there are seven.
    uint32_t count = index + 3;
    bool fresh = false;
    // While the end point stays on the same edge the count is unchanged, and just the last vertex
    // is rewritten below. A new count wipes the array, so the colours have to be filled in again
    // too.
    if (m_vertexData.size() != count) {
        m_vertexData.assign(count, CCProgressTimerVertex {});
        updateColor();
        fresh = true;
    }
    if (fresh) {
        setVertexFromTexCoord(0, centre);
        setVertexFromTexCoord(1, topMid);
        for (uint32_t i = 0; i < index; ++i)
            setVertexFromTexCoord(i + 2, progressTimerScaled(boundaryTexCoord(i), tMax));
        for (uint32_t i = 0; i + 1 < count; ++i)
            flipVertex(i, tMax);
    }
    setVertexFromTexCoord(count - 1, hit);
    flipVertex(count - 1, tMax);
}

void CCProgressTimer::updateBar()
{
    float alpha = m_percentage / 100.0f;
    CGPoint tMax = maxTexCoord();
    uint32_t fixed[2] = { 0, 0 }, moving[2] = { 0, 0 };
    CGPoint fixedCoords[2], movingCoords[2];
    switch (m_type) {
    case kCCProgressTimerTypeHorizontalBarLR:
        // Indices are chosen so that 0, 1, 2, 3 form a triangle strip. At 25 percent with tMax (1,
        // 1) the fixed edge has x 0 and the moving one x 0.25.
        fixed[0] = 0, fixedCoords[0] = ccp(0, 0), fixed[1] = 1, fixedCoords[1] = ccp(0, tMax.y);
        moving[0] = 3, movingCoords[0] = ccp(tMax.x * alpha, tMax.y);
        moving[1] = 2, movingCoords[1] = ccp(tMax.x * alpha, 0);
        break;
    case kCCProgressTimerTypeHorizontalBarRL:
        fixed[0] = 2, fixedCoords[0] = ccp(tMax.x, tMax.y), fixed[1] = 3, fixedCoords[1] = ccp(tMax.x, 0);
        moving[0] = 1, movingCoords[0] = ccp(tMax.x * (1 - alpha), 0);
        moving[1] = 0, movingCoords[1] = ccp(tMax.x * (1 - alpha), tMax.y);
        break;
    case kCCProgressTimerTypeVerticalBarBT:
        fixed[0] = 1, fixedCoords[0] = ccp(0, tMax.y), fixed[1] = 3, fixedCoords[1] = ccp(tMax.x, tMax.y);
        moving[0] = 0, movingCoords[0] = ccp(0, tMax.y * (1 - alpha));
        moving[1] = 2, movingCoords[1] = ccp(tMax.x, tMax.y * (1 - alpha));
        break;
    default: // top to bottom
        fixed[0] = 0, fixedCoords[0] = ccp(0, 0), fixed[1] = 2, fixedCoords[1] = ccp(tMax.x, 0);
        moving[0] = 1, movingCoords[0] = ccp(0, tMax.y * alpha);
        moving[1] = 3, movingCoords[1] = ccp(tMax.x, tMax.y * alpha);
        break;
    }
    if (m_vertexData.empty()) {
        m_vertexData.assign(4, CCProgressTimerVertex {});
        for (int i = 0; i < 2; ++i) {
            setVertexFromTexCoord(fixed[i], fixedCoords[i]);
            flipVertex(fixed[i], tMax);
        }
        updateColor();
    }
    for (int i = 0; i < 2; ++i) {
        setVertexFromTexCoord(moving[i], movingCoords[i]);
        flipVertex(moving[i], tMax);
    }
}

void CCProgressTimer::updateColor()
{
    if (m_vertexData.empty() || !m_sprite)
        return;
    // The colour is copied into the vertices, so a later change on the sprite shows after the next
    // call of this method. color() gives the plain value, hence the scaling for premultiplied
    // textures: 200 at opacity 128 becomes 100.
    ccColor3B colour = m_sprite->color();
    uint8_t opacity = m_sprite->opacity();
    ccColor4B vertexColour { colour.r, colour.g, colour.b, opacity };
    if (m_sprite->texture() && m_sprite->texture()->hasPremultipliedAlpha()) {
        float factor = float(opacity) / 255.0f;
        vertexColour.r = uint8_t(float(colour.r) * factor);
        vertexColour.g = uint8_t(float(colour.g) * factor);
        vertexColour.b = uint8_t(float(colour.b) * factor);
    }
    for (CCProgressTimerVertex& vertex : m_vertexData)
        vertex.colors = vertexColour;
}

// Drawing

void CCProgressTimer::draw()
{
    CCNode::draw();
    if (m_vertexData.empty() || !m_sprite)
        return;
    ccBlendFunc blend = m_sprite->blendFunc();
    bool ownBlend = blend != kProgressTimerDefaultBlend;
    if (ownBlend)
        glBlendFunc(blend.src, blend.dst);
    glBindTexture(GL_TEXTURE_2D, m_sprite->texture() ? m_sprite->texture()->name() : 0);
    // GL reads straight from the vector's memory, so the array must not be resized between setting
    // these pointers and the draw call.
    const CCProgressTimerVertex* data = m_vertexData.data();
    glVertexPointer(2, GL_FLOAT, sizeof(CCProgressTimerVertex), &data->vertices);
    glTexCoordPointer(2, GL_FLOAT, sizeof(CCProgressTimerVertex), &data->texCoords);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(CCProgressTimerVertex), &data->colors);
    bool radial = m_type == kCCProgressTimerTypeRadialCCW || m_type == kCCProgressTimerTypeRadialCW;
    glDrawArrays(radial ? GL_TRIANGLE_FAN : GL_TRIANGLE_STRIP, 0, GLsizei(m_vertexData.size()));
    if (ownBlend)
        glBlendFunc(kProgressTimerDefaultBlend.src, kProgressTimerDefaultBlend.dst);
}
