/*
 * Builds and edits an array of quads in client memory and draws a range of it through two GL
 * buffers, one for vertices and one for indices. Editing methods change the client array and
 * mostly record the touched span as one dirty interval; no vertices reach GL until a draw, which
 * uploads the part of that interval it needs. Index values depend only on a quad's position, so
 * they are rebuilt when the capacity changes and not when quads move. An init method must succeed
 * before quads are edited or drawn, with a GL context current.
 */
#include "view/engine/textures/CCTextureAtlas.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

// Creation

Ref<CCTextureAtlas> CCTextureAtlas::textureAtlasWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity)
{
    Ref<CCTextureAtlas> atlas = makeRef<CCTextureAtlas>();
    if (!atlas->initWithTexture_capacity(texture, capacity))
        return {};
    return atlas;
}

Ref<CCTextureAtlas> CCTextureAtlas::textureAtlasWithFile_capacity(const std::string& file, uint32_t capacity)
{
    Ref<CCTextureAtlas> atlas = makeRef<CCTextureAtlas>();
    if (!atlas->initWithFile_capacity(file, capacity))
        return {};
    return atlas;
}

bool CCTextureAtlas::initWithFile_capacity(const std::string& file, uint32_t capacity)
{
    // A failed load ends here, before the arrays or GL buffers are created.
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(file);
    return texture && initWithTexture_capacity(texture, capacity);
}

bool CCTextureAtlas::initWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity)
{
    QV_ASSERT(!m_quads && !m_indices, "CCTextureAtlas re-initialization is not allowed");
    m_capacity = capacity;
    m_totalQuads = 0;
    m_texture = texture;
    // calloc of 0 may give null: ask for at least one element so "no memory" stays telling.
    m_quads = static_cast<ccV3F_C4B_T2F_Quad*>(std::calloc(std::max(capacity, 1u), sizeof(ccV3F_C4B_T2F_Quad)));
    m_indices = static_cast<uint16_t*>(std::calloc(size_t(std::max(capacity, 1u)) * 6, sizeof(uint16_t)));
    // Either allocation may have succeeded alone; freeing both and nulling the pointers leaves the
    // destructor nothing to release twice. No GL buffers exist yet at this point.
    if (!m_quads || !m_indices) {
        freeArrays();
        m_capacity = 0;
        return false;
    }
    glGenBuffers(2, m_buffersVBO);
    markAllDirty();
    initIndices();
    return true;
}

CCTextureAtlas::~CCTextureAtlas()
{
    freeArrays();
    // The names stay 0 until initialisation gets past its allocations, so an atlas that failed
    // earlier makes no GL call here.
    if (m_buffersVBO[0] || m_buffersVBO[1])
        glDeleteBuffers(2, m_buffersVBO);
}

void CCTextureAtlas::freeArrays()
{
    std::free(m_quads);
    std::free(m_indices);
    m_quads = nullptr;
    m_indices = nullptr;
}

std::string CCTextureAtlas::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | totalQuads =  %i>", ccClassName(*this), uintptr_t(this), int32_t(m_totalQuads));
}

// Writes six indices per quad, then gives both GL buffers storage for m_capacity quads. It reads
// m_capacity and both arrays, so they must be up to date before the call.
void CCTextureAtlas::initIndices()
{
    for (uint32_t i = 0; i < m_capacity; ++i) {
        auto base = uint16_t(i * 4);
        uint16_t* index = &m_indices[i * 6];
        // Two triangles share the edge between corners 1 and 2. Quad 2 has base 8 and gets 8, 9,
        // 10 and 11, 10, 9.
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 3;
        index[4] = base + 2;
        index[5] = base + 1;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * m_capacity), m_quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(uint16_t) * 6 * m_capacity), m_indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Upload marks

void CCTextureAtlas::markDirty(uint32_t begin, uint32_t end)
{
    // One interval stands for all changes, so separate edits merge with the gap between them: [1,
    // 2) and [7, 8) become [1, 8).
    end = std::min(end, m_capacity);
    if (begin >= end)
        return;
    // An empty mark is replaced, not merged; its resting value of 0, 0 would otherwise drag every
    // new mark down to quad 0.
    if (!anyMarked()) {
        m_dirtyBegin = begin;
        m_dirtyEnd = end;
        return;
    }
    m_dirtyBegin = std::min(m_dirtyBegin, begin);
    m_dirtyEnd = std::max(m_dirtyEnd, end);
}

// The mark is made at the call, not at the write: after a draw has uploaded the quads, fetch the
// pointer again before writing more. resizeCapacity may move the array and so invalidate the
// pointer.
ccV3F_C4B_T2F_Quad* CCTextureAtlas::quads()
{
    markAllDirty();
    return m_quads;
}

// Editing

void CCTextureAtlas::updateQuad_atIndex(const ccV3F_C4B_T2F_Quad& quad, uint32_t index)
{
    QV_ASSERT(index < m_capacity, "updateQuadWithTexture: Invalid index");
    // Writing past the end extends the total: index 7 with a total of 3 makes it 8, and quads 3 to
    // 6 count as used with whatever they hold.
    m_totalQuads = std::max(index + 1, m_totalQuads);
    m_quads[index] = quad;
    markDirty(index, index + 1);
}

void CCTextureAtlas::insertQuad_atIndex(const ccV3F_C4B_T2F_Quad& quad, uint32_t index)
{
    insertQuads_atIndex_amount(&quad, index, 1);
}

void CCTextureAtlas::insertQuads_atIndex_amount(const ccV3F_C4B_T2F_Quad* quads, uint32_t index, uint32_t amount)
{
    // The sum is made in 64 bits so that a large index cannot wrap round to a small number and
    // pass.
    QV_ASSERT(uint64_t(index) + amount <= m_capacity,
        amount == 1 ? "insertQuadWithTexture: Invalid index" : "insertQuadWithTexture: Invalid index + amount");
    QV_ASSERT(uint64_t(m_totalQuads) + amount <= m_capacity, "invalid totalQuads");
    uint32_t oldTotal = m_totalQuads;
    m_totalQuads += amount;
    if (index < oldTotal)
        std::memmove(&m_quads[index + amount], &m_quads[index], sizeof(ccV3F_C4B_T2F_Quad) * (oldTotal - index));
    std::memcpy(&m_quads[index], quads, sizeof(ccV3F_C4B_T2F_Quad) * amount);
    // Everything from index on has shifted. Inserting 2 quads at 1 into 5 moves four quads to
    // 3..6, makes the total 7 and marks [1, 7).
    markDirty(index, std::max(m_totalQuads, index + amount));
}

void CCTextureAtlas::insertQuadFromIndex_atIndex(uint32_t oldIndex, uint32_t newIndex)
{
    insertQuadsFromIndex_amount_atIndex(oldIndex, 1, newIndex);
}

void CCTextureAtlas::insertQuadsFromIndex_amount_atIndex(uint32_t oldIndex, uint32_t amount, uint32_t newIndex)
{
    QV_ASSERT(uint64_t(newIndex) + amount <= m_totalQuads, "insertQuadFromIndex:atIndex: Invalid index");
    QV_ASSERT(oldIndex < m_totalQuads, "insertQuadFromIndex:atIndex: Invalid index");
    if (oldIndex == newIndex)
        return;
    // The moved block is copied aside because the memmove below overwrites it. For A B C D E F,
    // moving 2 quads from 1 to 3 saves B C, slides D E down to 1 and writes B C at 3, giving A D E
    // B C F and marking [1, 5).
    std::vector<ccV3F_C4B_T2F_Quad> saved(&m_quads[oldIndex], &m_quads[oldIndex] + amount);
    uint32_t first, last;
    if (newIndex < oldIndex) {
        std::memmove(
            &m_quads[newIndex + amount], &m_quads[newIndex], sizeof(ccV3F_C4B_T2F_Quad) * (oldIndex - newIndex));
        first = newIndex;
        last = oldIndex + amount;
    } else {
        std::memmove(
            &m_quads[oldIndex], &m_quads[oldIndex + amount], sizeof(ccV3F_C4B_T2F_Quad) * (newIndex - oldIndex));
        first = oldIndex;
        last = newIndex + amount;
    }
    std::memcpy(&m_quads[newIndex], saved.data(), sizeof(ccV3F_C4B_T2F_Quad) * amount);
    markDirty(first, last);
}

void CCTextureAtlas::removeQuadAtIndex(uint32_t index)
{
    QV_ASSERT(index < m_totalQuads, "removeQuadAtIndex: Invalid index");
    removeQuadsAtIndex_amount(index, 1);
}

void CCTextureAtlas::removeQuadsAtIndex_amount(uint32_t index, uint32_t amount)
{
    QV_ASSERT(uint64_t(index) + amount <= m_totalQuads, "removeQuadAtIndex: index + amount out of bounds");
    uint32_t remaining = m_totalQuads - (index + amount);
    if (remaining)
        std::memmove(&m_quads[index], &m_quads[index + amount], sizeof(ccV3F_C4B_T2F_Quad) * remaining);
    m_totalQuads -= amount;
    // Only the quads that slid down need uploading. Removing 2 at index 1 from 6 marks [1, 4);
    // removing the tail marks nothing.
    markDirty(index, m_totalQuads);
}

bool CCTextureAtlas::resizeCapacity(uint32_t capacity)
{
    if (capacity == m_capacity)
        return true;
    m_totalQuads = std::min(m_totalQuads, capacity);
    size_t elements = std::max(capacity, 1u);
    auto* quads = static_cast<ccV3F_C4B_T2F_Quad*>(std::realloc(m_quads, elements * sizeof(ccV3F_C4B_T2F_Quad)));
    if (quads)
        m_quads = quads;
    auto* indices = static_cast<uint16_t*>(std::realloc(m_indices, elements * 6 * sizeof(uint16_t)));
    if (indices)
        m_indices = indices;
    // A failed realloc leaves its old block valid and still held by the member, so freeArrays
    // releases the right block in either case.
    if (!quads || !indices) {
        freeArrays();
        m_capacity = 0;
        m_totalQuads = 0;
        m_dirtyBegin = m_dirtyEnd = 0;
        return false;
    }
    m_capacity = capacity;
    // The old mark may reach beyond a smaller capacity, so it is cleared before marking anew.
    m_dirtyBegin = m_dirtyEnd = 0;
    initIndices(); // the buffers take the new size; what they hold now is marked below
    markAllDirty();
    return true;
}

void CCTextureAtlas::fillWithEmptyQuadsFromIndex_amount(uint32_t index, uint32_t amount)
{
    // The limit is the capacity, not the total, so slots beyond the quads in use can be cleared
    // too.
    QV_ASSERT(uint64_t(index) + amount <= m_capacity, "fillWithEmptyQuadsFromIndex: Invalid index + amount");
    std::fill_n(&m_quads[index], amount, ccV3F_C4B_T2F_Quad {});
}

void CCTextureAtlas::moveQuadsFromIndex_to(uint32_t index, uint32_t newIndex)
{
    QV_ASSERT(index <= m_totalQuads && uint64_t(newIndex) + (m_totalQuads - index) <= m_capacity,
        "moveQuadsFromIndex move is out of bounds");
    std::memmove(&m_quads[newIndex], &m_quads[index], sizeof(ccV3F_C4B_T2F_Quad) * (m_totalQuads - index));
}

// Drawing

void CCTextureAtlas::drawNumberOfQuads_fromIndex(uint32_t n, uint32_t start)
{
    if (n == 0)
        return;
    QV_ASSERT(uint64_t(start) + n <= m_capacity, "drawNumberOfQuads: Invalid range");
    glBindTexture(GL_TEXTURE_2D, m_texture ? m_texture->name() : 0);
    glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);

    // Upload what changed inside the drawn range. What changed outside it stays marked:
    // a later draw of that range must still see it.
    uint32_t begin = std::max(m_dirtyBegin, start);
    uint32_t end = std::min(m_dirtyEnd, start + n);
    if (begin < end) {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(sizeof(ccV3F_C4B_T2F_Quad) * begin),
            GLsizeiptr(sizeof(ccV3F_C4B_T2F_Quad) * (end - begin)), &m_quads[begin]);
        if (begin <= m_dirtyBegin && end >= m_dirtyEnd)
            m_dirtyBegin = m_dirtyEnd = 0;
        else if (begin <= m_dirtyBegin)
            m_dirtyBegin = end;
        else if (end >= m_dirtyEnd)
            m_dirtyEnd = begin;
        // A hole in the middle keeps the whole mark: uploading a little twice is harmless.
    }

    // With a vertex buffer bound, these pointers are byte offsets into it, so the bind above must
    // come first.
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, colors)));
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
    // The offset is in bytes: six 2-byte indices per quad, so start 3 begins at byte 36.
    glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(sizeof(uint16_t) * 6 * size_t(start)));
    // A buffer left bound would make later client-array pointers be read as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
