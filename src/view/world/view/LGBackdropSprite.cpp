/*
 * Keeps layered backdrop pictures from drawing window blocks that something nearer hides, and
 * sorts the rest by how cheaply they can be drawn. A grid of window blocks is the shared state:
 * the ground cover marks blocks whose colour the world's opaque polygons replace, then each
 * sprite, nearest first, plans its quad against the grid and adds the blocks it fills itself.
 * Texels are read back from the GL textures once and kept as bit rows, so that a block's kind is a
 * quick range query. A plan leaves vertex lists that the next draw call sends with blending,
 * texturing or colour writes switched off where the picture allows it. Where a condition cannot be
 * proved, the sprite is drawn whole or the polygon covers nothing.
 */
#include "view/world/view/LGBackdropSprite.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLFramebuffer.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/effects/CCGridBase.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccMacros.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGTextureAtlas.h"
#include "view/world/render/LGOpaqueWhiteReplace.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The texels (x, y, width, height) of the texture named `texture`, as RGBA rows from the
// texture's first row; empty when they cannot be read.
std::vector<uint8_t> readTexels(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Attaches the texture to a temporary framebuffer, because glReadPixels reads from a
    // framebuffer and not from a texture. Without framebuffer support, or for an empty rectangle,
    // the result is empty, which callers take as "unknown".
    const platform::GLFramebufferFunctions& fbo = platform::glFramebufferFunctions();
    if (!fbo.hasTextureTargets() || width <= 0 || height <= 0)
        return {};
    // The current binding is kept so that a read in the middle of a frame does not redirect the
    // drawing that follows.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previous);
    GLuint name = 0;
    fbo.genFramebuffers(1, &name);
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, name);
    fbo.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> texels;
    if (fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES) {
        // Errors left by earlier calls are drained first; otherwise the check after the read would
        // blame it for them and throw good texels away.
        while (glGetError() != GL_NO_ERROR) { }
        texels.resize(size_t(width) * size_t(height) * 4);
        // RGBA rows are a multiple of four bytes long, so this alignment adds no padding and the
        // rows lie as tightly as the indexing of the readers expects.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        if (glGetError() != GL_NO_ERROR)
            texels.clear();
    }
    // The old framebuffer is bound again before the temporary one is deleted, since deleting a
    // bound framebuffer makes GL fall back to framebuffer 0.
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(previous));
    fbo.deleteFramebuffers(1, &name);
    return texels;
}

bool sameColour(const ccColor4B& a, const ccColor4B& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

// Cover

LGBackdropCover::LGBackdropCover(float width, float height)
    : m_width(width)
    , m_height(height)
    , m_columns(std::max(0, int32_t(std::ceil(width / kBlockSide))))
    , m_rows(std::max(0, int32_t(std::ceil(height / kBlockSide))))
    , m_covered(size_t(m_columns) * size_t(m_rows), 0)
{
}

// An empty grid counts as not covered: all_of alone would be true for it.
bool LGBackdropCover::coversAll() const
{
    return !m_covered.empty() && std::all_of(m_covered.begin(), m_covered.end(), [](uint8_t c) { return c != 0; });
}

// Texel bits

LGTexelBits::LGTexelBits(int32_t width, int32_t height)
    : m_stride((size_t(std::max(width, 0)) + 63) / 64)
    , m_words(m_stride * size_t(std::max(height, 0)), 0)
{
}

// Tells whether a bit is set in the rectangle with both corners included. It works on 64 texels at
// a time and checks no bounds, so callers must clip and order the coordinates first.
bool LGTexelBits::any(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
{
    const size_t w0 = size_t(x0 >> 6), w1 = size_t(x1 >> 6);
    // The masks cut the first and last word to the asked columns. For x0 = 3 and x1 = 5, first
    // keeps bits 3 and up, last keeps bits 0 to 5, and together they leave bits 3 to 5.
    const uint64_t first = ~uint64_t(0) << (x0 & 63), last = ~uint64_t(0) >> (63 - (x1 & 63));
    for (int32_t j = y0; j <= y1; ++j) {
        const uint64_t* row = m_words.data() + size_t(j) * m_stride;
        // With both ends in one word the two masks must apply together; tested one after the other
        // they would report bits outside the range.
        if (w0 == w1) {
            if (row[w0] & first & last)
                return true;
            continue;
        }
        if (row[w0] & first)
            return true;
        for (size_t w = w0 + 1; w < w1; ++w) {
            if (row[w])
                return true;
        }
        if (row[w1] & last)
            return true;
    }
    return false;
}

// Counts the set bits of row j from column 0 up to and including i. For i = 70 that is all of word
// 0 and bits 0 to 6 of word 1.
uint32_t LGTexelBits::countTo(int32_t i, int32_t j) const
{
    const uint64_t* row = m_words.data() + size_t(j) * m_stride;
    const size_t w1 = size_t(i >> 6);
    uint32_t count = 0;
    for (size_t w = 0; w < w1; ++w)
        count += uint32_t(std::popcount(row[w]));
    return count + uint32_t(std::popcount(row[w1] & (~uint64_t(0) >> (63 - (i & 63)))));
}

// Texel coverage

LGTexelCoverage::LGTexelCoverage(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* rgba)
    : m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
    , m_notOpaque(width, height)
    , m_shown(width, height)
    , m_unlikeRight(width, height)
    , m_unlikeBelow(width, height)
    , m_opaqueRunStart(width, height)
    , m_rowRuns(size_t(std::max(height, 0)) + 1, 0)
{
    // Copies the four bytes into one integer, so that a whole texel, alpha included, is compared
    // at once and no alignment is asked of the buffer.
    auto texelAt = [&](int32_t i, int32_t j) {
        uint32_t value;
        std::memcpy(&value, rgba + (size_t(j) * size_t(width) + size_t(i)) * 4, 4);
        return value;
    };
    for (int32_t j = 0; j < height; ++j) {
        // The index of this row's first run in m_runColours; with the count of run starts up to a
        // column it finds that column's colour without storing one for each texel.
        m_rowRuns[size_t(j)] = uint32_t(m_runColours.size());
        for (int32_t i = 0; i < width; ++i) {
            const uint32_t texel = texelAt(i, j);
            const bool opaque = rgba[(size_t(j) * size_t(width) + size_t(i)) * 4 + 3] == 255;
            // A row's first texel always differs from its left, so no run carries over from the
            // row above.
            const bool unlikeLeft = i == 0 || texelAt(i - 1, j) != texel;
            if (!opaque)
                m_notOpaque.set(i, j);
            // A texel counts as shown when any of its bytes is set, even with zero alpha: with a
            // GL_ONE source factor its colour would still be added to the picture.
            if (texel != 0)
                m_shown.set(i, j);
            // The last column and the last row never get these marks, as their neighbours lie
            // outside the region that was read.
            if (i + 1 < width && texelAt(i + 1, j) != texel)
                m_unlikeRight.set(i, j);
            if (j + 1 < height && texelAt(i, j + 1) != texel)
                m_unlikeBelow.set(i, j);
            // Alpha is part of the comparison, so a run of equal texels is opaque throughout or
            // not at all. A row A A B clear B starts runs at columns 0, 2 and 4 and files the
            // colours A, B, B.
            if (opaque && unlikeLeft) {
                m_opaqueRunStart.set(i, j);
                m_runColours.push_back(texel);
            }
        }
    }
    // The entry after the last row closes the table with the total number of runs.
    m_rowRuns[size_t(std::max(height, 0))] = uint32_t(m_runColours.size());
    m_runColours.shrink_to_fit();
}

// Sorts a rectangle of texels, in texture coordinates with both corners included, into one of four
// kinds. The tests run from the cheapest drawing to the dearest, and `colour` is written only for
// Flat.
LGTexelCoverage::Kind LGTexelCoverage::kindOfTexels(
    int32_t x0, int32_t y0, int32_t x1, int32_t y1, ccColor4B* colour) const
{
    x0 -= m_x, x1 -= m_x, y0 -= m_y, y1 -= m_y;
    // A rectangle that leaves the region read, or is turned inside out, is Mixed: the answer that
    // claims nothing and keeps the texels textured and blended.
    if (x0 < 0 || y0 < 0 || x1 >= m_width || y1 >= m_height || x1 < x0 || y1 < y0)
        return Mixed;
    if (!m_shown.any(x0, y0, x1, y1))
        return Clear;
    if (m_notOpaque.any(x0, y0, x1, y1))
        return Mixed;
    // One colour: no texel differs from its right neighbour inside the rectangle, nor from
    // the one below it.
    if ((x1 == x0 || !m_unlikeRight.any(x0, y0, x1 - 1, y1)) && (y1 == y0 || !m_unlikeBelow.any(x0, y0, x1, y1 - 1))) {
        if (colour) {
            // The first texel is opaque: its run's colour.
            uint8_t texel[4];
            // With runs starting at columns 0, 2 and 4 and x0 = 3, the count is 2, so the index is
            // the row's first run plus 1: the run that began at column 2. The count is at least 1
            // here because column x0 is opaque and so belongs to a run.
            const uint32_t run = m_rowRuns[size_t(y0)] + m_opaqueRunStart.countTo(x0, y0) - 1;
            std::memcpy(texel, &m_runColours[run], 4);
            *colour = { texel[0], texel[1], texel[2], texel[3] };
        }
        return Flat;
    }
    return Opaque;
}

// Opaque texels

LGOpaqueTexels::LGOpaqueTexels(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* rgba)
    : m_x(x)
    , m_y(y)
    , m_width(width)
    , m_height(height)
    , m_notOpaque(width, height)
{
    // Only opacity is kept, one bit per texel, since the ground cover never asks for colours.
    for (int32_t j = 0; j < height; ++j) {
        for (int32_t i = 0; i < width; ++i) {
            if (rgba[(size_t(j) * size_t(width) + size_t(i)) * 4 + 3] != 255)
                m_notOpaque.set(i, j);
        }
    }
}

// Both corners are included. A rectangle outside the region read is reported as not opaque, so the
// block asking for it is not taken as covered.
bool LGOpaqueTexels::allOpaque(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const
{
    x0 -= m_x, x1 -= m_x, y0 -= m_y, y1 -= m_y;
    if (x0 < 0 || y0 < 0 || x1 >= m_width || y1 >= m_height || x1 < x0 || y1 < y0)
        return false;
    return !m_notOpaque.any(x0, y0, x1, y1);
}

// Sprite

Ref<LGBackdropSprite> LGBackdropSprite::spriteWithSpriteFrame(const Ref<CCSpriteFrame>& frame)
{
    // A null frame still gives a sprite, only without the frame's initialisation.
    Ref<LGBackdropSprite> sprite = makeRef<LGBackdropSprite>();
    if (frame)
        sprite->initWithSpriteFrame(frame);
    return sprite;
}

// Plans every layer against one fresh grid and tells whether together they fill the whole window
// with opaque texels. The order matters: a layer can only leave out blocks that an earlier one in
// the list has marked.
bool LGBackdropSprite::coverLayers(const std::vector<LGBackdropSprite*>& nearestFirst, float width, float height)
{
    LGBackdropCover cover(width, height);
    for (LGBackdropSprite* layer : nearestFirst)
        layer->planAgainst(cover);
    return cover.coversAll();
}

void LGBackdropSprite::planAgainst(LGBackdropCover& cover)
{
    plan(cover);
    // The sprite counts as planned even when plan() refused to cut it; draw() then sees an uncut
    // plan and draws the plain sprite instead of planning again.
    m_planned = m_plannedAgainst = true;
}

// Gives the texel kinds for the part of the texture the quad shows, reading them only when the
// texture name or that region changes. Null means there is no usable texture or the read failed.
const LGTexelCoverage* LGBackdropSprite::coverage()
{
    CCTexture2D* tex = texture();
    if (!tex || tex->pixelsWide() == 0 || tex->pixelsHigh() == 0)
        return nullptr;
    // The texels the quad reaches, with the ring linear filtering reads around them.
    const ccV3F_C4B_T2F_Quad& q = quad();
    const float w = float(tex->pixelsWide()), h = float(tex->pixelsHigh());
    const float s0 = std::min({ q.bl.texCoords.u, q.br.texCoords.u, q.tl.texCoords.u, q.tr.texCoords.u });
    const float s1 = std::max({ q.bl.texCoords.u, q.br.texCoords.u, q.tl.texCoords.u, q.tr.texCoords.u });
    const float t0 = std::min({ q.bl.texCoords.v, q.br.texCoords.v, q.tl.texCoords.v, q.tr.texCoords.v });
    const float t1 = std::max({ q.bl.texCoords.v, q.br.texCoords.v, q.tl.texCoords.v, q.tr.texCoords.v });
    // For a texture 256 wide and s from 0.25 to 0.5 this gives 63 up to but not including 129.
    // Filtering at those ends touches texels 63 to 128, so the lookups made by plan() stay inside
    // the region.
    const int32_t x0 = std::max(0, int32_t(std::floor(s0 * w)) - 1);
    const int32_t y0 = std::max(0, int32_t(std::floor(t0 * h)) - 1);
    const int32_t x1 = std::min(int32_t(w), int32_t(std::ceil(s1 * w)) + 1);
    const int32_t y1 = std::min(int32_t(h), int32_t(std::ceil(t1 * h)) + 1);
    const CGRect region = CGRectMake(float(x0), float(y0), float(x1 - x0), float(y1 - y0));
    if (m_coverageTexture == tex->name() && region == m_coverageRect)
        return m_coverage.get();
    // The key is stored before the read, so a failed read is remembered too: later calls return
    // the null coverage at once until the texture or the region changes.
    m_coverageTexture = tex->name();
    m_coverageRect = region;
    m_coverage.reset();
    std::vector<uint8_t> texels = readTexels(tex->name(), x0, y0, x1 - x0, y1 - y0);
    if (texels.empty()) {
        // The flag keeps a sprite whose texels cannot be read from logging on each new attempt.
        if (!m_coverageFailed)
            LLOG_ERROR(LogGroup::LGameWorld, "LGBackdropSprite :: the texels of texture %u cannot be read; drawn whole",
                tex->name());
        m_coverageFailed = true;
        return nullptr;
    }
    m_coverage = std::make_unique<LGTexelCoverage>(x0, y0, x1 - x0, y1 - y0, texels.data());
    return m_coverage.get();
}

// Cuts the quad along the window's block lines and sorts the pieces into the four vertex lists,
// marking in `cover` the blocks this sprite fills. The checks come first and return false with
// empty lists and nothing marked, which makes draw() fall back to the whole sprite.
bool LGBackdropSprite::plan(LGBackdropCover& cover)
{
    m_plan = Plan {};
    m_opaqueVertices.clear();
    m_blendedVertices.clear();
    m_flatVertices.clear();
    m_depthVertices.clear();
    const ccV3F_C4B_T2F_Quad& q = quad();
    const ccBlendFunc blend = blendFunc();
    // Premultiplied or not: an opaque texel replaces what lies behind, a clear one leaves it.
    if (!visible() || vertexZ() != 0 || (blend.src != GL_ONE && blend.src != GL_SRC_ALPHA)
        || blend.dst != GL_ONE_MINUS_SRC_ALPHA)
        return false;
    // Each piece gets a single colour for all its corners, so a gradient across the quad could not
    // be kept.
    if (!sameColour(q.bl.colors, q.br.colors) || !sameColour(q.bl.colors, q.tl.colors)
        || !sameColour(q.bl.colors, q.tr.colors))
        return false;
    // Only moved and scaled on the way to the window: window x = a x + tx, y = d y + ty.
    const CGAffineTransform t = nodeToWorldTransform();
    // Rotated or skewed edges would not follow the block lines, and a zero scale would be divided
    // by when a window position is turned back into a local one.
    if (t.b != 0 || t.c != 0 || t.a == 0 || t.d == 0)
        return false;
    // The quad must have a width and a height, since the texture slopes below divide by both.
    const float x1 = q.bl.vertices.x, x2 = q.br.vertices.x, y1 = q.bl.vertices.y, y2 = q.tl.vertices.y;
    if (x1 == x2 || y1 == y2 || q.tr.vertices.x != x2 || q.tr.vertices.y != y2)
        return false;
    const LGTexelCoverage* texels = coverage();
    if (!texels)
        return false;
    const bool opaqueColour = q.bl.colors.a == 255;
    // White leaves the texels' colours as they are: a flat block is drawn in its texels' colour.
    const bool white = opaqueColour && q.bl.colors.r == 255 && q.bl.colors.g == 255 && q.bl.colors.b == 255;

    // The quad in the window, and its local edges on each side.
    const float wx1 = t.a * x1 + t.tx, wx2 = t.a * x2 + t.tx;
    const float wy1 = t.d * y1 + t.ty, wy2 = t.d * y2 + t.ty;
    // A negative scale mirrors the quad, so the local edge on each window side is looked up. With
    // a = -1, tx = 100 and local x from 0 to 100, the window's left edge at 0 is local x = 100.
    const float left = std::min(wx1, wx2), right = std::max(wx1, wx2);
    const float bottom = std::min(wy1, wy2), top = std::max(wy1, wy2);
    const float localLeft = wx1 <= wx2 ? x1 : x2, localRight = wx1 <= wx2 ? x2 : x1;
    const float localBottom = wy1 <= wy2 ? y1 : y2, localTop = wy1 <= wy2 ? y2 : y1;
    // A block line's local coordinate: the quad's own edge where the line lies beyond it,
    // so that the outer edges are the plain sprite's.
    auto localX = [&](float windowX) {
        // With a = 2, tx = 10 and local x from 0 to 100, the quad spans 10 to 210 in the window: a
        // line at 64 becomes local 27, and a line at 0 becomes the quad's own left edge.
        return windowX <= left ? localLeft : windowX >= right ? localRight : (windowX - t.tx) / t.a;
    };
    auto localY = [&](float windowY) {
        return windowY <= bottom ? localBottom : windowY >= top ? localTop : (windowY - t.ty) / t.d;
    };
    // Texture coordinates are an affine function of the local position over the quad.
    const float dsx = (q.br.texCoords.u - q.bl.texCoords.u) / (x2 - x1);
    // Both texture coordinates get a slope along both axes, which also serves frames stored
    // rotated in their texture, where u changes with y.
    const float dtx = (q.br.texCoords.v - q.bl.texCoords.v) / (x2 - x1);
    const float dsy = (q.tl.texCoords.u - q.bl.texCoords.u) / (y2 - y1);
    const float dty = (q.tl.texCoords.v - q.bl.texCoords.v) / (y2 - y1);
    auto corner = [&](float x, float y) {
        ccV3F_C4B_T2F v;
        v.vertices = { x, y, q.bl.vertices.z };
        v.colors = q.bl.colors;
        v.texCoords = { q.bl.texCoords.u + (x - x1) * dsx + (y - y1) * dsy,
            q.bl.texCoords.v + (x - x1) * dtx + (y - y1) * dty };
        return v;
    };
    const float texW = float(texture()->pixelsWide()), texH = float(texture()->pixelsHigh());
    auto addQuad = [&](std::vector<ccV3F_C4B_T2F>& list, float xa, float xb, float ya, float yb, ccColor4B colour) {
        // Two triangles without indices, a b c and b d c, since the lists go to glDrawArrays as
        // plain triangles.
        ccV3F_C4B_T2F a = corner(xa, ya), b = corner(xb, ya), c = corner(xa, yb), d = corner(xb, yb);
        a.colors = b.colors = c.colors = d.colors = colour;
        list.insert(list.end(), { a, b, c, b, d, c });
    };
    // What the texels under a local rectangle hold, with the neighbours linear filtering mixes in.
    auto kindOf = [&](float xa, float xb, float ya, float yb, ccColor4B* colour) {
        // All four corners are scanned because a mirrored or rotated frame can have its smallest
        // coordinate at any of them.
        float s0 = INFINITY, s1 = -INFINITY, t0 = INFINITY, t1 = -INFINITY;
        for (const ccV3F_C4B_T2F& v : { corner(xa, ya), corner(xb, ya), corner(xa, yb), corner(xb, yb) }) {
            s0 = std::min(s0, v.texCoords.u), s1 = std::max(s1, v.texCoords.u);
            t0 = std::min(t0, v.texCoords.v), t1 = std::max(t1, v.texCoords.v);
        }
        // Texel centres lie at halves, so a sample at s blends texel floor(s * W - 0.5) with the
        // next one. With W = 256, s from 0.25 to 0.5 asks for texels 63 to 128.
        return texels->kindOfTexels(int32_t(std::floor(s0 * texW - 0.5f)), int32_t(std::floor(t0 * texH - 0.5f)),
            int32_t(std::floor(s1 * texW - 0.5f)) + 1, int32_t(std::floor(t1 * texH - 0.5f)) + 1, colour);
    };

    constexpr float B = LGBackdropCover::kBlockSide;
    const int32_t c0 = std::max(0, int32_t(std::floor(left / B)));
    // The end column is exclusive and clipped to the grid. A quad outside the window leaves an
    // empty range and so no pieces.
    const int32_t c1 = std::min(cover.columns(), int32_t(std::ceil(right / B)));
    const int32_t r0 = std::max(0, int32_t(std::floor(bottom / B)));
    const int32_t r1 = std::min(cover.rows(), int32_t(std::ceil(top / B)));
    // Set before any piece exists: a sprite whose blocks are all hidden or clear is still cut, and
    // draw() then draws nothing rather than the whole sprite.
    m_plan.cut = true;
    for (int32_t r = r0; r < r1; ++r) {
        const float ya = localY(float(r) * B), yb = localY(float(r + 1) * B);
        // A block that the quad only partly reaches is drawn up to the quad's edge but may not be
        // marked as covered, because the layer behind shows in the rest of it.
        const bool wholeRow = float(r) * B >= bottom && float(r + 1) * B <= top;
        // Runs of blocks of one kind (and for flat blocks one colour) in the row become one
        // quad each.
        // A run's kind: a texel kind, or kDepthOnly for blocks the world covers.
        constexpr int kDepthOnly = 255;
        int32_t runStart = -1;
        int runKind = LGTexelCoverage::Clear;
        ccColor4B runColour = q.bl.colors;
        // Turns the open run into one quad ending before column `end`, in the list of its kind.
        // Calling it with no run open does nothing, so the end of a row needs no test.
        auto endRun = [&](int32_t end) {
            if (runStart < 0)
                return;
            std::vector<ccV3F_C4B_T2F>& list = runKind == kDepthOnly ? m_depthVertices
                : runKind == LGTexelCoverage::Flat                   ? m_flatVertices
                : runKind == LGTexelCoverage::Opaque                 ? m_opaqueVertices
                                                                     : m_blendedVertices;
            addQuad(list, localX(float(runStart) * B), localX(float(end) * B), ya, yb, runColour);
            runStart = -1;
        };
        for (int32_t c = c0; c < c1; ++c) {
            int kind = LGTexelCoverage::Clear;
            ccColor4B colour = q.bl.colors;
            // The kind stays Clear for a block that a nearer layer fills, which ends the run and
            // draws nothing there.
            if (cover.covered(c, r)) {
                ++m_plan.covered;
            } else if (cover.colourCovered(c, r)) {
                // The world's ground draws over it: only the depth this layer would write
                // stays to be written, where it draws at all.
                kind = kindOf(localX(float(c) * B), localX(float(c + 1) * B), ya, yb, nullptr);
                if (kind == LGTexelCoverage::Clear) {
                    ++m_plan.clear;
                } else {
                    ++m_plan.depthOnly;
                    // Drawn whole over the block: the layers behind write no other depth there.
                    if ((kind == LGTexelCoverage::Opaque || kind == LGTexelCoverage::Flat) && opaqueColour && wholeRow
                        && float(c) * B >= left && float(c + 1) * B <= right)
                        cover.cover(c, r);
                    // The kind is replaced only after the texel kind has decided the marking
                    // above. The colour stays the sprite's own, so neighbouring depth-only blocks
                    // join into one quad whatever their texels hold.
                    kind = kDepthOnly;
                }
            } else {
                kind = kindOf(localX(float(c) * B), localX(float(c + 1) * B), ya, yb, &colour);
                // Flat blocks are drawn from the vertex colour alone, which would lose a tint; a
                // tinted sprite keeps its texture.
                if (kind == LGTexelCoverage::Flat && !white)
                    kind = LGTexelCoverage::Opaque;
                // Other kinds go back to the sprite's colour, so that runs are not split by a
                // colour that was meant for flat blocks only.
                if (kind != LGTexelCoverage::Flat)
                    colour = q.bl.colors;
                // A see-through tint makes opaque texels blend. Flat texels at alpha 128 pass
                // through both steps: first Flat to Opaque, as the tint is not white, then Opaque
                // to Mixed here.
                if (kind == LGTexelCoverage::Opaque && !opaqueColour)
                    kind = LGTexelCoverage::Mixed;
                if (kind == LGTexelCoverage::Clear)
                    ++m_plan.clear;
                else if (kind == LGTexelCoverage::Flat)
                    ++m_plan.flat;
                else if (kind == LGTexelCoverage::Opaque)
                    ++m_plan.opaque;
                else
                    ++m_plan.blended;
                // The layers behind show nowhere in a block this one fills with opaque texels.
                if ((kind == LGTexelCoverage::Opaque || kind == LGTexelCoverage::Flat) && wholeRow
                    && float(c) * B >= left && float(c + 1) * B <= right)
                    cover.cover(c, r);
            }
            // Kinds Opaque, Opaque, Clear, Opaque in columns 0 to 3 end the first run at 2 and
            // leave a second from 3 to 4: two quads for three blocks.
            if (runStart >= 0 && (kind != runKind || !sameColour(colour, runColour)))
                endRun(c);
            if (kind != LGTexelCoverage::Clear && runStart < 0) {
                runStart = c;
                runKind = kind;
                runColour = colour;
            }
        }
        // A run that reaches the last column is still open here and would otherwise be lost.
        endRun(c1);
    }
    return true;
}

// Sends the planned pieces to GL, each block from exactly one list. Pieces of different lists do
// not overlap, so the order of the lists is free and can follow the GL state changes.
void LGBackdropSprite::draw()
{
    if (!m_planned) {
        // Drawn outside a parallax node's planning: cut against nothing nearer.
        m_plan = Plan {};
        // Without a director there is no window size to plan for; the fresh plan stays uncut and
        // the sprite is drawn whole.
        if (CCDirector* director = CCDirector::currentDirector()) {
            const CGSize window = director->winSizeInPixels();
            LGBackdropCover none(window.width, window.height);
            plan(none);
            m_plannedAgainst = false;
        }
    }
    // A plan serves one draw only. Positions and nearer layers may change before the next, which
    // must be planned again or is planned here against nothing.
    m_planned = false;
    // With blending off even clear texels are written, so leaving out the clear blocks would
    // change the picture; the plain sprite is drawn instead.
    if (!m_plan.cut || !glIsEnabled(GL_BLEND)) {
        CCSprite::draw();
        return;
    }
    CCNode::draw();
    if (m_opaqueVertices.empty() && m_blendedVertices.empty() && m_flatVertices.empty() && m_depthVertices.empty())
        return;
    glBindTexture(GL_TEXTURE_2D, texture()->name());
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    auto drawList = [](const std::vector<ccV3F_C4B_T2F>& list) {
        if (list.empty())
            return;
        const auto* first = reinterpret_cast<const char*>(list.data());
        // The pointers go straight into the interleaved list in client memory, which must stay
        // unchanged until the draw call below has read it.
        glVertexPointer(3, GL_FLOAT, stride, first + offsetof(ccV3F_C4B_T2F, vertices));
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, first + offsetof(ccV3F_C4B_T2F, colors));
        glTexCoordPointer(2, GL_FLOAT, stride, first + offsetof(ccV3F_C4B_T2F, texCoords));
        const LGOpaqueWhiteReplace white(list.data(), list.data() + list.size());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(list.size()));
    };
    if (!m_opaqueVertices.empty() || !m_flatVertices.empty()) {
        // Opaque texels over anything give themselves: no need to read what lies behind,
        // and where they are all of one colour, none to read them either.
        glDisable(GL_BLEND);
        drawList(m_opaqueVertices);
        if (!m_flatVertices.empty()) {
            // Each flat vertex already carries the texel colour found by plan(), so the texture
            // adds nothing.
            glDisable(GL_TEXTURE_2D);
            drawList(m_flatVertices);
            glEnable(GL_TEXTURE_2D);
        }
        // Blending can be switched on again without asking, because the check near the top lets
        // only a blending state through to here.
        glEnable(GL_BLEND);
    }
    // Under the world's opaque ground only the depth shows, and only with the depth test
    // on: written without the colour, the texture or the blending. With the alpha test on
    // the texels decide which pixels get their depth: drawn as they are.
    bool depthOnly = false, depthDrawn = false;
    if (!m_depthVertices.empty() && glIsEnabled(GL_DEPTH_TEST)) {
        GLboolean depthWrites = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        // GL writes depth only with both the depth test and the depth mask on. If either is off,
        // the depth-only pieces would leave no trace and are skipped.
        depthDrawn = depthWrites == GL_TRUE;
        depthOnly = depthDrawn && !glIsEnabled(GL_ALPHA_TEST);
    }
    if (!m_blendedVertices.empty() || (depthDrawn && !depthOnly)) {
        const ccBlendFunc blend = blendFunc();
        const bool ownBlend = blend.src != GL_ONE;
        // A GL_ONE sprite relies on the premultiplied blend function being the current one; the
        // other accepted kind sets its own and puts the premultiplied one back afterwards.
        if (ownBlend)
            glBlendFunc(blend.src, blend.dst);
        drawList(m_blendedVertices);
        if (depthDrawn && !depthOnly)
            drawList(m_depthVertices);
        if (ownBlend)
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (depthOnly) {
        // The colour mask is read and restored rather than assumed, since a caller may have some
        // channels closed already.
        GLboolean mask[4] = { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE };
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        drawList(m_depthVertices);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
}

// Ground cover

namespace {

struct GroundPoint {
    float x = 0, y = 0;
};

// Twice the signed area of the triangle o, a, b: positive when it turns counter-clockwise with y
// up, zero when the points are in line. For (0,0), (4,0), (0,3) it is 12. Divided by the length of
// o to a, it is b's distance from that line.
float groundCross(GroundPoint o, GroundPoint a, GroundPoint b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Nothing the frame draws under `node` (or `node` itself) is turned into a grid's texture
// or seen through a moved camera: its nodes' transforms place it in the window.
bool groundPlacedPlainly(CCNode& node)
{
    return node.visible() && !(node.grid() && node.grid()->active()) && !node.hasMovedCamera();
}

} // namespace

// Marks in `cover` the blocks whose colour the world's pools replace completely. It has to run
// before the backdrop sprites are planned against the same grid, and adds nothing without a
// director or under another projection.
void LGGroundCover::coverWithWorld(CCNode& world, LGBackdropCover& cover)
{
    CCDirector* director = CCDirector::currentDirector();
    if (!director
        || (director->projection() != kCCDirectorProjection2D && director->projection() != kCCDirectorProjection3D))
        return;
    // The number stamps the pools reached in this walk, which is how the clean-up at the end tells
    // the others apart.
    ++m_walk;
    // Walks the world down to its pools, adding the vertex z each node lifts its subtree by.
    std::vector<std::pair<CCNode*, float>> walk { { &world, 0.0f } };
    while (!walk.empty()) {
        auto [node, z] = walk.back();
        walk.pop_back();
        // Refusing a node drops its whole subtree, as the children are drawn through the same grid
        // or camera or are hidden with it.
        if (!groundPlacedPlainly(*node))
            continue;
        z += node->vertexZ() * CC_CONTENT_SCALE_FACTOR(); // as the node's transform lifts it
        if (auto* pool = dynamic_cast<LGBatchPool*>(node)) {
            // A pool is handled as a whole, so its children are not walked.
            addPoolCover(*pool, z, cover);
            continue;
        }
        if (CCArray* children = node->children()) {
            for (uint32_t i = 0; i < children->count(); ++i)
                walk.emplace_back(static_cast<CCNode*>(children->objectAtIndex(i)), z);
        }
    }
    // Pools not reached are forgotten (one may go, and another come at its address).
    std::erase_if(m_poolCovers, [this](const auto& entry) { return entry.second.walk != m_walk; });
}

// Adds one pool's blocks to the cover, working them out again only when its placement or its
// batches changed. A still pool costs just the comparison and the copying of its block list.
void LGGroundCover::addPoolCover(LGBatchPool& pool, float z, LGBackdropCover& cover)
{
    // An empty pool leaves before its entry is stamped, so what was kept for it is forgotten at
    // the end of the walk.
    if (!pool.children() || pool.children()->count() == 0)
        return;
    // The batches are brought up to date first, because the stamp compared below must describe
    // what will be drawn in this frame.
    pool.prepareBatchesBeforeVisit();
    PoolCover& kept = m_poolCovers[&pool];
    CCDirector* director = CCDirector::currentDirector();
    const CGAffineTransform t = pool.nodeToWorldTransform();
    // Everything outside the batches that decides the covered blocks: where the pool lies, its
    // depth, the projection, the blending and sorting it lends its batches, and the grid's size.
    const bool placedSame = kept.transform == t && kept.z == z && kept.scale == CC_CONTENT_SCALE_FACTOR()
        && kept.projection == director->projection() && kept.sortMode == pool.sortMode()
        && kept.blendSrc == pool.blendFunc().src && kept.blendDst == pool.blendFunc().dst && kept.width == cover.width()
        && kept.height == cover.height();
    kept.walk = m_walk;
    if (!placedSame || kept.batches != pool.batchesStamp()) {
        // Against no other cover: the blocks the pool covers by itself. Its polygons that did
        // not change (the buildings while pets walk) cover what they covered.
        if (!placedSame)
            kept.polygons.clear();
        LGBackdropCover alone(cover.width(), cover.height());
        coverWithPool(pool, z, alone, &kept.polygons);
        kept.batches = pool.batchesStamp();
        kept.transform = t;
        kept.z = z;
        kept.scale = CC_CONTENT_SCALE_FACTOR();
        kept.projection = director->projection();
        kept.sortMode = pool.sortMode();
        kept.blendSrc = pool.blendFunc().src, kept.blendDst = pool.blendFunc().dst;
        kept.width = cover.width(), kept.height = cover.height();
        kept.blocks.clear();
        // Blocks are kept as flat indices, row times columns plus column, which hold only for a
        // grid of the same size; a size change therefore forces a new working-out.
        for (uint32_t i = 0; i < uint32_t(alone.columns() * alone.rows()); ++i) {
            if (alone.colourCoveredAt(i))
                kept.blocks.push_back(i);
        }
    }
    for (uint32_t block : kept.blocks)
        cover.coverColourAt(block);
}

// Finds the opacity of a texture rectangle, reusing a rectangle read earlier that contains it.
// Null means that the texels could not be read.
const LGOpaqueTexels* LGGroundCover::texels(uint32_t texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    for (const Texels& known : m_texels) {
        if (known.texture == texture && x >= known.x && y >= known.y && x + width <= known.x + known.width
            && y + height <= known.y + known.height)
            return known.opaque.get();
    }
    Texels read;
    read.texture = texture;
    read.x = x, read.y = y, read.width = width, read.height = height;
    std::vector<uint8_t> rgba = readTexels(texture, x, y, width, height);
    if (!rgba.empty())
        read.opaque = std::make_unique<LGOpaqueTexels>(x, y, width, height, rgba.data());
    // Failed reads are filed as well, with a null result, so the slow read is not tried again for
    // each frame. The coverage lives behind its own pointer, so pointers handed out earlier
    // survive the growth of this list.
    m_texels.push_back(std::move(read));
    return m_texels.back().opaque.get();
}

namespace {

uint64_t groundMix(uint64_t hash, uint64_t value)
{
    // The running hash is shifted into each step, so the same words in another order give another
    // result. Two polygons may still share a hash, which is why a hit is confirmed by same().
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash * 0x100000001B3ull;
}

} // namespace

// Confirms a hash hit by comparing everything. The counts are checked before the bytes, so memcmp
// never runs past the kept vertices.
bool LGGroundCover::PolygonCover::same(const ccV3F_C4B_T2F* otherVertices, uint32_t vertexCount,
    const uint16_t* otherIndices, uint32_t indexCount, uint32_t first, uint64_t otherState) const
{
    if (otherState != state || vertexCount != vertices.size() || indexCount != indices.size()
        || std::memcmp(otherVertices, vertices.data(), vertexCount * sizeof(ccV3F_C4B_T2F)) != 0)
        return false;
    for (uint32_t i = 0; i < indexCount; ++i) {
        // Kept indices are relative to the polygon's first vertex. Indices 40, 41, 42 from vertex
        // 40 and 100, 101, 102 from vertex 100 are both 0, 1, 2, so a polygon that moved within
        // the atlas is still recognised.
        if (uint32_t(otherIndices[i]) - first != indices[i])
            return false;
    }
    return true;
}

// Finds the blocks that the pool's polygons fill with opaque colour. With `polygons`, results of
// unchanged polygons are taken from the last drawing, and the map is replaced by this drawing's.
// It needs a current director, which is not checked here.
void LGGroundCover::coverWithPool(LGBatchPool& pool, float z, LGBackdropCover& cover, PolygonCovers* polygons)
{
    PolygonCovers drawn; // this drawing's polygons, to replace `polygons`
    struct Replace {
        PolygonCovers* polygons;
        PolygonCovers& drawn;
        // Runs on every way out of the method, so polygons no longer drawn drop out of the map,
        // and an empty pool leaves it empty.
        ~Replace()
        {
            if (polygons)
                *polygons = std::move(drawn);
        }
    } replace { polygons, drawn };
    std::vector<uint32_t>* recording = nullptr; // the blocks of the polygon worked out now
    if (!pool.children() || pool.children()->count() == 0)
        return;
    CCDirector* director = CCDirector::currentDirector();
    const bool flat = director->projection() == kCCDirectorProjection2D;
    // Inside the 2D projection's depth range (with room to spare); the 3D projection's
    // perspective leaves only the plane z = 0 where the nodes place it.
    const float depthRange = 1000 * CC_CONTENT_SCALE_FACTOR();
    pool.prepareBatchesBeforeVisit();
    const CGAffineTransform t = pool.nodeToWorldTransform();
    constexpr float B = LGBackdropCover::kBlockSide;
    // How far inside a polygon a block must lie (window pixels): rounding and the 3D
    // projection's error stay well below it.
    constexpr float kMargin = 1;
    const bool poolTests = pool.sortMode() == 0;
    for (uint32_t b = 0; b < pool.batchCount(); ++b) {
        const LGBatchPool::node_batch& batch = pool.batches()[b];
        const LGDrawingInfo& info
            = LGDrawingInfoIsNull(batch.drawingInfo) ? LGDrawingInfoTable(kLGDrawingTagDefault) : batch.drawingInfo;
        // Depth or alpha tests can leave pixels unwritten, and a batch's own shader can output
        // anything, so neither proves that a block is filled.
        if ((poolTests && (info.depthTest || info.alphaTest)) || !info.shaderKey.empty())
            continue;
        // A zero factor in the drawing info means that the batch takes the pool's.
        const uint32_t src = info.blendSrc ? info.blendSrc : pool.blendFunc().src;
        const uint32_t dst = info.blendDst ? info.blendDst : pool.blendFunc().dst;
        // Blending, only texels that are all opaque in an opaque colour replace what lies behind.
        const bool blended = info.blend;
        if (blended && ((src != GL_ONE && src != GL_SRC_ALPHA) || dst != GL_ONE_MINUS_SRC_ALPHA))
            continue;
        LGTextureAtlas& atlas = *batch.atlas->atlas;
        CCTexture2D* texture = atlas.texture();
        // Without blending every pixel is replaced whatever its texel holds, so a texture is
        // needed only for the blended case.
        if (blended && (!texture || texture->pixelsWide() == 0 || texture->pixelsHigh() == 0))
            continue;
        // The last slot is included, and the atlas's own count limits it.
        for (uint32_t slot = batch.firstSlot; slot <= batch.lastSlot && slot < atlas.totalPolygons(); ++slot) {
            const ccV3F_C4B_T2F* vertices = atlas.vertices() + atlas.firstVertexOfPolygon(slot);
            const uint32_t vertexCount = atlas.vertexCountOfPolygon(slot);
            const uint16_t* indices = atlas.indices() + atlas.firstIndexOfPolygon(slot);
            const uint32_t indexCount = atlas.indexCountOfPolygon(slot);
            const uint32_t first = atlas.firstVertexOfPolygon(slot);
            // Only whole triangle lists are handled. The limit of 64 vertices bounds the edge
            // matching below, which compares each edge with all the others.
            if (vertexCount < 3 || indexCount < 3 || indexCount % 3 != 0 || vertexCount > 64)
                continue;
            // Cleared for each polygon, so blocks never end up in the record of the one before it.
            recording = nullptr;
            if (polygons) {
                // Everything besides the geometry that decides the result: the texture's name and
                // size and the blending. The flag takes bit 0, the source factor starts at bit 1
                // and the destination factor at bit 33.
                const uint64_t state
                    = groundMix(groundMix(groundMix(texture ? texture->name() : 0, texture ? texture->pixelsWide() : 0),
                                    texture ? texture->pixelsHigh() : 0),
                        uint64_t(blended) | uint64_t(src) << 1 | uint64_t(dst) << 33);
                uint64_t hash = groundMix(state, uint64_t(vertexCount) << 32 | indexCount);
                const auto* words = reinterpret_cast<const uint32_t*>(vertices);
                for (size_t i = 0; i < vertexCount * sizeof(ccV3F_C4B_T2F) / sizeof(uint32_t); ++i)
                    hash = groundMix(hash, words[i]);
                for (uint32_t i = 0; i < indexCount; ++i)
                    hash = groundMix(hash, uint32_t(indices[i]) - first);
                if (auto known = polygons->find(hash); known != polygons->end()
                    && known->second.same(vertices, vertexCount, indices, indexCount, first, state)) {
                    for (uint32_t block : known->second.blocks)
                        cover.coverColourAt(block);
                    // The record moves from the old map to the new one. A second identical polygon
                    // in this drawing then misses the old map and is found in the new one instead.
                    drawn.try_emplace(hash, std::move(known->second));
                    polygons->erase(known);
                    continue;
                }
                // A polygon refused further down keeps its record with an empty block list, so it
                // is not examined again while it stays the same. On a hash clash between different
                // polygons no record is made, and the polygon is simply worked out.
                if (auto [entry, added] = drawn.try_emplace(hash); added) {
                    PolygonCover& made = entry->second;
                    made.vertices.assign(vertices, vertices + vertexCount);
                    for (uint32_t i = 0; i < indexCount; ++i)
                        made.indices.push_back(uint16_t(uint32_t(indices[i]) - first));
                    made.state = state;
                    recording = &made.blocks;
                } else if (entry->second.same(vertices, vertexCount, indices, indexCount, first, state)) {
                    // The same polygon twice in one drawing.
                    for (uint32_t block : entry->second.blocks)
                        cover.coverColourAt(block);
                    continue;
                }
            }
            // In the window, and each vertex drawn where it is placed.
            std::vector<GroundPoint> points(vertexCount);
            bool placed = true;
            for (uint32_t i = 0; i < vertexCount && placed; ++i) {
                const ccV3F_C4B_T2F& v = vertices[i];
                const float vz = v.vertices.z + z;
                // Under the 2D projection depth does not move a vertex but can clip it, so it must
                // stay within the range; under the 3D one only a depth of exactly 0 is accepted.
                placed = flat ? std::fabs(vz) < depthRange : vz == 0;
                // A blended vertex that is not fully opaque lets the backdrop through.
                placed = placed && (!blended || v.colors.a == 255);
                points[i] = { t.a * v.vertices.x + t.c * v.vertices.y + t.tx,
                    t.b * v.vertices.x + t.d * v.vertices.y + t.ty };
            }
            if (!placed)
                continue;
            // The triangles must tile one convex polygon: all turned one way, each inner
            // edge shared by two of them in opposite directions, the outer edges (each in
            // one triangle) leaving every vertex on their inner side.
            float turn = 0;
            std::vector<std::pair<uint32_t, uint32_t>> edges;
            bool tiled = true;
            for (uint32_t i = 0; i + 2 < indexCount && tiled; i += 3) {
                uint32_t k[3];
                for (int j = 0; j < 3; ++j) {
                    k[j] = uint32_t(indices[i + uint32_t(j)]) - first;
                    // Indices are checked before the points are read through them.
                    tiled = tiled && k[j] < vertexCount;
                }
                if (!tiled)
                    break;
                const float area = groundCross(points[k[0]], points[k[1]], points[k[2]]);
                // A triangle without area, or one turned against those before it, means a fold or
                // an overlap, so the polygon is refused.
                if (area == 0 || (turn != 0 && (area > 0) != (turn > 0)))
                    tiled = false;
                turn = area;
                for (int j = 0; j < 3; ++j)
                    edges.emplace_back(k[j], k[(j + 1) % 3]);
            }
            if (!tiled)
                continue;
            // For a square cut into 0 1 2 and 0 2 3, the edges 2-0 and 0-2 cancel as an inner
            // pair, and 0-1, 1-2, 2-3 and 3-0 remain as the outline.
            std::vector<std::pair<uint32_t, uint32_t>> outline;
            for (const auto& edge : edges) {
                // The count includes the edge itself, so 1 means that no other triangle runs along
                // it in the same direction.
                const size_t same = size_t(std::count(edges.begin(), edges.end(), edge));
                const size_t opposite
                    = size_t(std::count(edges.begin(), edges.end(), std::make_pair(edge.second, edge.first)));
                if (same != 1 || opposite > 1)
                    tiled = false;
                else if (opposite == 0)
                    outline.push_back(edge);
            }
            // Makes "inside" positive for either direction of turning, as a mirrored pool reverses
            // the polygon.
            const float side = turn > 0 ? 1.0f : -1.0f;
            for (const auto& [a, b2] : outline) {
                for (const GroundPoint& p : points)
                    tiled = tiled && side * groundCross(points[a], points[b2], p) >= -1e-3f;
            }
            if (!tiled || outline.size() < 3)
                continue;
            // Blending: texture coordinates an affine function of the window position over
            // the polygon, to find the texels each block shows.
            float su = 0, sv = 0, s0 = 0, tu = 0, tv = 0, t0 = 0;
            const LGOpaqueTexels* coverage = nullptr;
            if (blended) {
                const uint32_t i0 = uint32_t(indices[0]) - first, i1 = uint32_t(indices[1]) - first,
                               i2 = uint32_t(indices[2]) - first;
                const GroundPoint p0 = points[i0], p1 = points[i1], p2 = points[i2];
                const float det = groundCross(p0, p1, p2);
                const ccTex2F c0 = vertices[i0].texCoords, c1 = vertices[i1].texCoords, c2 = vertices[i2].texCoords;
                // Solves f = fx * x + fy * y + f00 from three corners; det is not zero because the
                // first triangle was found to have an area. Corners (0,0), (100,0), (0,50) with
                // values 0, 0.5, 0.25 give fx = 0.005, fy = 0.005 and f00 = 0.
                auto solve = [&](float f0, float f1, float f2, float& fx, float& fy, float& f00) {
                    fx = ((f1 - f0) * (p2.y - p0.y) - (f2 - f0) * (p1.y - p0.y)) / det;
                    fy = ((f2 - f0) * (p1.x - p0.x) - (f1 - f0) * (p2.x - p0.x)) / det;
                    f00 = f0 - fx * p0.x - fy * p0.y;
                };
                solve(c0.u, c1.u, c2.u, su, sv, s0);
                solve(c0.v, c1.v, c2.v, tu, tv, t0);
                float minS = INFINITY, maxS = -INFINITY, minT = INFINITY, maxT = -INFINITY;
                for (uint32_t i = 0; i < vertexCount; ++i) {
                    const float s = su * points[i].x + sv * points[i].y + s0;
                    const float tt = tu * points[i].x + tv * points[i].y + t0;
                    // The first triangle fixes the function; each vertex must agree with it, or
                    // the texels looked up for a block would not be the ones drawn there.
                    tiled = tiled && std::fabs(s - vertices[i].texCoords.u) < 1e-4f
                        && std::fabs(tt - vertices[i].texCoords.v) < 1e-4f;
                    minS = std::min(minS, s), maxS = std::max(maxS, s);
                    minT = std::min(minT, tt), maxT = std::max(maxT, tt);
                }
                if (!tiled)
                    continue;
                const float w = float(texture->pixelsWide()), h = float(texture->pixelsHigh());
                // One texel more on each side, as linear filtering at the polygon's edge reads
                // beyond it.
                const int32_t x0 = std::max(0, int32_t(std::floor(minS * w)) - 1);
                const int32_t y0 = std::max(0, int32_t(std::floor(minT * h)) - 1);
                const int32_t x1 = std::min(int32_t(w), int32_t(std::ceil(maxS * w)) + 1);
                const int32_t y1 = std::min(int32_t(h), int32_t(std::ceil(maxT * h)) + 1);
                coverage = texels(texture->name(), x0, y0, x1 - x0, y1 - y0);
                if (!coverage)
                    continue;
            }
            float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
            for (const GroundPoint& p : points) {
                left = std::min(left, p.x), right = std::max(right, p.x);
                bottom = std::min(bottom, p.y), top = std::max(top, p.y);
            }
            // Inside every outer edge by the margin (the edges' lengths scale the cross products).
            auto inside = [&](float x, float y) {
                // The cross product is the distance times the edge's length. For an edge 100 long,
                // a point 0.5 inside gives 50, which is less than 100, and is refused.
                for (const auto& [a, b2] : outline) {
                    const GroundPoint pa = points[a], pb = points[b2];
                    const float length = std::hypot(pb.x - pa.x, pb.y - pa.y);
                    if (side * groundCross(pa, pb, { x, y }) < kMargin * length)
                        return false;
                }
                return true;
            };
            const float texW = blended ? float(texture->pixelsWide()) : 0,
                        texH = blended ? float(texture->pixelsHigh()) : 0;
            const int32_t c0 = std::max(0, int32_t(std::floor(left / B)));
            const int32_t c1 = std::min(cover.columns(), int32_t(std::ceil(right / B)));
            const int32_t r0 = std::max(0, int32_t(std::floor(bottom / B)));
            const int32_t r1 = std::min(cover.rows(), int32_t(std::ceil(top / B)));
            for (int32_t r = r0; r < r1; ++r) {
                const float ya = float(r) * B, yb = float(r + 1) * B;
                for (int32_t c = c0; c < c1; ++c) {
                    // (A polygon worked out for later frames finds all it covers by itself.)
                    if (!recording && (cover.covered(c, r) || cover.colourCovered(c, r)))
                        continue;
                    const float xa = float(c) * B, xb = float(c + 1) * B;
                    // The outline is convex, so four corners inside it put the whole block inside.
                    if (!inside(xa, ya) || !inside(xb, ya) || !inside(xa, yb) || !inside(xb, yb))
                        continue;
                    if (coverage) {
                        // The texels the block's pixels sample, with the neighbours linear
                        // filtering mixes in.
                        float sMin = INFINITY, sMax = -INFINITY, tMin = INFINITY, tMax = -INFINITY;
                        for (const GroundPoint& p : { GroundPoint { xa, ya }, GroundPoint { xb, ya },
                                 GroundPoint { xa, yb }, GroundPoint { xb, yb } }) {
                            const float s = su * p.x + sv * p.y + s0, tt = tu * p.x + tv * p.y + t0;
                            sMin = std::min(sMin, s), sMax = std::max(sMax, s);
                            tMin = std::min(tMin, tt), tMax = std::max(tMax, tt);
                        }
                        // The same half-texel step as for the sprites: the lower neighbour of the
                        // smallest sample up to the upper neighbour of the largest. One texel that
                        // is not opaque is enough to refuse the block.
                        if (!coverage->allOpaque(int32_t(std::floor(sMin * texW - 0.5f)),
                                int32_t(std::floor(tMin * texH - 0.5f)), int32_t(std::floor(sMax * texW - 0.5f)) + 1,
                                int32_t(std::floor(tMax * texH - 0.5f)) + 1))
                            continue;
                    }
                    // Only the colour is marked as covered; a backdrop sprite may still have to
                    // write its depth in this block.
                    cover.coverColour(c, r);
                    // Recorded even when another polygon covers the block too, so the record stays
                    // right after that other polygon has moved away.
                    if (recording)
                        recording->push_back(uint32_t(r * cover.columns() + c));
                }
            }
        }
    }
}
