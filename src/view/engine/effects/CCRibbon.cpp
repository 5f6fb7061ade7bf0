/*
 * Builds a textured strip from successive points and fades it by age. addPointAt_width turns each
 * point into a left and right vertex pair in the last segment, opening or recycling a segment when
 * that one is full. update only moves the clock that stamps points, and draw compares those stamps
 * with it to set alpha and to drop old points. Segments marked finished while drawing are moved to
 * the reuse list when a later point is added.
 */
#include "view/engine/effects/CCRibbon.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "view/engine/support/CCGeometry.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"

#include <algorithm>
#include <cmath>

namespace {

// The blend function draw takes to be in force when it starts, and puts back after using its own.
constexpr ccBlendFunc kRibbonFrameBlend { GL_ONE, GL_ONE_MINUS_SRC_ALPHA };
constexpr float kRibbonHalfPi = 1.5707964f;

} // namespace

// Segments

void CCRibbonSegment::reset()
{
    // The arrays keep their old contents: only points from begin up to end are read, and each is
    // written before end passes it.
    end = 0;
    begin = 0;
    finished = false;
}

std::string CCRibbonSegment::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | end = %i, begin = %i>", ccClassName(*this), uintptr_t(this), end, begin);
}

void CCRibbonSegment::draw_fadeTime_color(float curTime, float fadeTime, ccColor4B color)
{
    // Reached on the draw after the last of the 50 points faded; a partly filled segment can't be
    // finished this way.
    if (begin >= kCCRibbonSegmentPoints) {
        finished = true;
        return;
    }
    // Before the clock has moved nothing can have aged, so one colour serves the whole segment and
    // the colour array stays off, as the ribbon's draw left it.
    if (curTime == 0) {
        glColor4ub(color.r, color.g, color.b, color.a);
    } else {
        glEnableClientState(GL_COLOR_ARRAY);
        for (uint32_t i = begin; i < end; ++i) {
            uint8_t* pair = &colors[i * 8];
            pair[0] = pair[4] = color.r;
            pair[1] = pair[5] = color.g;
            pair[2] = pair[6] = color.b;
            // Without a fade time a point is gone at once (and 0 / 0 never reaches the byte).
            // A point stamped later than curTime counts as new: a negative age would push
            // the alpha past 255, which does not fit the byte.
            float alive = fadeTime > 0 ? std::max(0.f, (curTime - creationTime[i]) / fadeTime) : 2;
            // Points are stamped in time order, so the faded ones lie at the front and raising
            // begin drops exactly those. The loop index started from the old begin and isn't
            // disturbed.
            if (alive > 1) {
                ++begin;
                pair[3] = pair[7] = 0;
            } else {
                // With a fade time of 2, a point 0.5 old has alive = 0.25 and gets alpha 191.
                pair[3] = pair[7] = uint8_t(255 - alive * 255);
            }
        }
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, &colors[begin * 8]);
    }
    if (end <= begin)
        return;
    glVertexPointer(3, GL_FLOAT, 0, &verts[begin * 6]);
    glTexCoordPointer(2, GL_FLOAT, 0, &coords[begin * 4]);
    // Each point gives two vertices: three points make six vertices and four triangles. A lone
    // point makes no triangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei((end - begin) * 2));
}

// Ribbon

Ref<CCRibbon> CCRibbon::ribbonWithWidth_image_length_color_fade(
    float width, const std::string& path, float length, ccColor4B color, float fade)
{
    Ref<CCRibbon> ribbon = makeRef<CCRibbon>();
    if (!ribbon->initWithWidth_image_length_color_fade(width, path, length, color, fade))
        return {};
    return ribbon;
}

bool CCRibbon::initWithWidth_image_length_color_fade(
    float width, const std::string& path, float length, ccColor4B color, float fade)
{
    m_segments.clear();
    m_deletedSegments.clear();
    // addPointAt_width relies on there being a last segment; it never erases that one, so the list
    // stays non-empty from here on.
    m_segments.push_back(makeRef<CCRibbonSegment>());
    m_textureLength = length;
    m_color = color;
    m_fadeTime = fade;
    m_lastLocation = CGPointZero;
    m_lastWidth = width * 0.5f;
    m_texVPos = 0;
    m_curTime = 0;
    // The first point added will only be remembered, not drawn.
    m_pastFirstPoint = false;
    m_blendFunc = { GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA };
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(path);
    if (!texture)
        return false;
    setTexture(texture);
    // The strip repeats its image along its length, which GL does only for power-of-two
    // sizes; another image (outside data) is clamped instead of repeated.
    auto powerOfTwo = [](uint32_t n) { return n != 0 && (n & (n - 1)) == 0; };
    if (powerOfTwo(texture->pixelsWide()) && powerOfTwo(texture->pixelsHigh())) {
        texture->setTexParameters({ GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT });
    } else {
        LLOG_ERROR(LogGroup::Effects,
            "Ribbon: image %s is %u x %u pixels, not a power of two; it cannot repeat along the strip "
            "and is clamped",
            path.c_str(), texture->pixelsWide(), texture->pixelsHigh());
        texture->setTexParameters({ GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE });
    }
    return true;
}

// A null texture leaves the content size as it was, and draw then binds texture 0.
void CCRibbon::setTexture(const Ref<CCTexture2D>& texture)
{
    m_texture = texture;
    if (texture)
        setContentSizeInPixels(texture->contentSizeInPixels());
}

// Turns a point counterclockwise about the origin by an angle in radians.
CGPoint CCRibbon::rotatePoint_rotation(CGPoint vert, float rotation)
{
    float c = std::cos(rotation), s = std::sin(rotation);
    return ccp(vert.x * c - vert.y * s, vert.x * s + vert.y * c);
}

// The sign tells the side: negative when p lies left of the way from l1 to l2, positive on the
// right, zero on the line. For l1 (0, 0), l2 (1, 0) and p (0, 1) it is -1.
float CCRibbon::sideOfLine_l1_l2(CGPoint p, CGPoint l1, CGPoint l2)
{
    return (l1.x - l2.x) * (p.y - l1.y) - (l1.y - l2.y) * (p.x - l1.x);
}

void CCRibbon::update(ccTime delta)
{
    noteDrawingChanged();
    m_curTime += delta;
    // Kept so that the strip's very first point can be stamped one step back.
    m_delta = delta;
}

void CCRibbon::addPointAt_width(CGPoint location, float width)
{
    location = ccpMult(location, CC_CONTENT_SCALE_FACTOR());
    float w = width * 0.5f;
    // A single point has no direction, so its vertices can't be placed yet. They are made from the
    // remembered location and width when the second point arrives.
    if (!m_pastFirstPoint) {
        m_lastWidth = w;
        m_lastLocation = location;
        m_pastFirstPoint = true;
        return;
    }
    // The angle points back along the path, and the quarter turn sets the offsets across it. Going
    // from (0, 0) to (10, 0) with w = 2 puts p1 at (10, 2) and p2 at (10, -2).
    float r = ccpToAngle(ccpSub(m_lastLocation, location)) + kRibbonHalfPi;
    CGPoint p1 = ccpAdd(location, rotatePoint_rotation(ccp(-w, 0), r));
    CGPoint p2 = ccpAdd(location, rotatePoint_rotation(ccp(w, 0), r));
    // Texture position grows with distance travelled: 8 further with a texture length of 32 adds
    // 0.25. It runs on past 1 and across segments, so the image continues smoothly.
    float v = m_texVPos + ccpLength(ccpSub(m_lastLocation, location)) / m_textureLength;

    // Segments whose points have all faded are kept for reuse, all but the one filling.
    Ref<CCRibbonSegment> seg = m_segments.back();
    for (auto it = m_segments.begin(); it != m_segments.end();) {
        if (*it != seg && (*it)->finished) {
            m_deletedSegments.push_back(*it);
            it = m_segments.erase(it);
        } else {
            ++it;
        }
    }
    seg = m_segments.back();
    if (seg->end >= kCCRibbonSegmentPoints) {
        Ref<CCRibbonSegment> next;
        if (!m_deletedSegments.empty()) {
            next = m_deletedSegments.front();
            m_deletedSegments.erase(m_deletedSegments.begin());
            next->reset();
        } else {
            next = makeRef<CCRibbonSegment>();
        }
        // The new segment starts where the old one ends, so the strip has no gap.
        uint32_t last = seg->end - 1;
        next->creationTime[0] = seg->creationTime[last];
        std::copy_n(&seg->verts[last * 6], 6, &next->verts[0]);
        std::copy_n(&seg->coords[last * 4], 4, &next->coords[0]);
        // The copied pair counts as the first point, which also keeps the block for an empty
        // segment from running.
        next->end = 1;
        m_segments.push_back(next);
        seg = next;
    }
    // Only the strip's first segment is empty here. The remembered first point gets its pair now,
    // turned by the direction of this step.
    if (seg->end == 0) {
        CGPoint first1 = ccpAdd(m_lastLocation, rotatePoint_rotation(ccp(-m_lastWidth, 0), r));
        CGPoint first2 = ccpAdd(m_lastLocation, rotatePoint_rotation(ccp(m_lastWidth, 0), r));
        float vertices[6] = { first1.x, first1.y, 0, first2.x, first2.y, 0 };
        float texCoords[4] = { 0, m_texVPos, 1, m_texVPos };
        std::copy_n(vertices, 6, &seg->verts[0]);
        std::copy_n(texCoords, 4, &seg->coords[0]);
        seg->creationTime[0] = m_curTime - m_delta;
        seg->end = 1;
    }
    uint32_t i = seg->end;
    seg->creationTime[i] = m_curTime;
    float vertices[6] = { p1.x, p1.y, 0, p2.x, p2.y, 0 };
    float texCoords[4] = { 0, v, 1, v };
    std::copy_n(vertices, 6, &seg->verts[i * 6]);
    std::copy_n(texCoords, 4, &seg->coords[i * 4]);
    seg->end = i + 1;

    m_texVPos = v;
    m_lastLocation = location;
    m_lastPoint1 = p1;
    m_lastPoint2 = p2;
    m_lastWidth = w;
}

void CCRibbon::draw()
{
    CCNode::draw();
    if (m_segments.empty())
        return;
    // Must precede the segments: they turn the colour array on only once the clock has moved.
    glDisableClientState(GL_COLOR_ARRAY);
    glBindTexture(GL_TEXTURE_2D, m_texture ? m_texture->name() : 0);
    bool ownBlend = m_blendFunc != kRibbonFrameBlend;
    if (ownBlend)
        glBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    // Segments may be recycled by a later point, never during a draw.
    for (const Ref<CCRibbonSegment>& segment : m_segments)
        segment->draw_fadeTime_color(m_curTime, m_fadeTime, m_color);
    if (ownBlend)
        glBlendFunc(kRibbonFrameBlend.src, kRibbonFrameBlend.dst);
    // Drawing with a colour array leaves GL's current colour undefined, and the single-colour path
    // sets its own, so white is restored for whatever is drawn next.
    glColor4ub(255, 255, 255, 255);
    glEnableClientState(GL_COLOR_ARRAY);
}
