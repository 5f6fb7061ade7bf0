/*
 * Edits a packed run of polygons and draws slices of it. An edit takes the polygon's place from
 * the records, slides the data behind it to open or close a gap, and brings the totals and both
 * dirty flags up to date. Records, arrays and totals have to agree afterwards, because drawing
 * turns a range of polygons into a range of indices from the records alone. A draw then refreshes
 * the GL buffers from the arrays or lets GL read the arrays directly, as chosen at initialisation.
 * Initialisation must come before the first insert, since it creates the record slots.
 */
#include "view/world/nodes/LGTextureAtlas.h"

#include "platform/foundation/LogGroups.h"
#include "view/world/render/GLStateCache.h"
#include "view/world/render/LGOpaqueWhiteReplace.h"

#include "base/core/LLogMacro.h"
#include "base/core/UIDeviceHelpers.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// Equal to kLGNoPolygon, so a search result that found nothing is stopped when it is passed on as
// an insert position.
constexpr uint32_t kLGAtlasNotFound = 0x7FFFFFFF;

} // namespace

LGTextureAtlas::~LGTextureAtlas()
{
    if (m_buffersVBO[0] || m_buffersVBO[1]) {
        glDeleteBuffers(2, m_buffersVBO);
    }
}

bool LGTextureAtlas::initWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity)
{
    QV_ASSERT(m_records.empty(), "LGTextureAtlas re-initialization is not allowed");
    QV_ASSERT(capacity >= 1, "LGTextureAtlas capacity must be at least 1");
    if (!allocate(capacity)) {
        LLOG_ERROR(LogGroup::Textures, "engine: LGTextureAtlas: not enough memory");
        return false;
    }
    setTexture(texture);
    m_capacity = capacity;
    m_dirty = m_indicesDirty = true;
    m_usesVertexBuffers = UIDevice::supportsVertexBuffers();
    return true;
}

bool LGTextureAtlas::allocate(uint32_t capacity)
{
    // All three arrays are built as locals before a member is touched. Moving them in cannot
    // throw, so the members are replaced together or not at all. Capacity 10 gives 60 vertices and
    // 120 indices; a count beyond what a vector can hold arrives as length_error instead of
    // bad_alloc.
    try {
        CHeapVector<Record> records(capacity, Record {});
        CHeapVector<ccV3F_C4B_T2F> vertices(size_t(capacity) * kVerticesPerSlot, ccV3F_C4B_T2F {});
        CHeapVector<uint16_t> indices(size_t(capacity) * kIndicesPerSlot, 0);
        m_records = std::move(records);
        m_vertices = std::move(vertices);
        m_indices = std::move(indices);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

void LGTextureAtlas::reserveData(uint64_t vertices, uint64_t indices)
{
    // Index values are u16: vertex numbers beyond that cannot be drawn.
    QV_ASSERT(vertices <= 0x10000, "LGTextureAtlas: more vertices than 16-bit indices can address");
    // Growth at least doubles, so repeated small inserts do not copy the array each time: with
    // room for 60 vertices and 62 needed, it becomes 120. Growing may move the storage, which ends
    // earlier pointers from vertices() and indices().
    if (vertices > m_vertices.size()) {
        m_vertices.resize(std::max<size_t>(size_t(vertices), m_vertices.size() * 2));
    }
    if (indices > m_indices.size()) {
        m_indices.resize(std::max<size_t>(size_t(indices), m_indices.size() * 2));
    }
}

void LGTextureAtlas::shiftFollowing(uint32_t first, int64_t dv, int64_t di)
{
    // Callers reserve room before this and change the totals after it, because the length of the
    // tail is worked out from the old totals. With nothing behind `first`, as when appending or
    // removing the last polygon, there is nothing to move.
    if (first >= m_totalPolygons || (dv == 0 && di == 0)) {
        return;
    }
    const uint32_t fromVertex = m_records[first].firstVertex;
    const uint32_t fromIndex = m_records[first].firstIndex;
    const uint32_t vertexCount = m_totalVertices - fromVertex;
    const uint32_t indexCount = m_totalIndices - fromIndex;
    std::memmove(&m_vertices[size_t(fromVertex + dv)], &m_vertices[fromVertex], vertexCount * sizeof(ccV3F_C4B_T2F));
    std::memmove(&m_indices[size_t(fromIndex + di)], &m_indices[fromIndex], indexCount * sizeof(uint16_t));
    for (uint32_t i = 0; i < indexCount; ++i) {
        uint16_t& value = m_indices[size_t(fromIndex + di + i)];
        // Index values name absolute vertices, so they follow their vertices by dv: after 4
        // vertices are inserted in front, index 11 becomes 15. Signed 64-bit arithmetic keeps a
        // negative dv correct too.
        value = uint16_t(int64_t(value) + dv);
    }
    for (uint32_t p = first; p < m_totalPolygons; ++p) {
        m_records[p].firstVertex = uint32_t(m_records[p].firstVertex + dv);
        m_records[p].firstIndex = uint32_t(m_records[p].firstIndex + di);
    }
}

void LGTextureAtlas::writePolygon(const lgPolygon& polygon, const Record& record)
{
    std::copy(polygon.vertices, polygon.vertices + polygon.vertexCount, m_vertices.begin() + record.firstVertex);
    for (uint32_t i = 0; i < polygon.indexCount; ++i) {
        QV_ASSERT(polygon.indices[i] < polygon.vertexCount, "LGTextureAtlas: polygon index beyond its vertices");
        // Local index to absolute vertex number: for a polygon starting at vertex 8, local 0, 1, 2
        // are stored as 8, 9, 10.
        m_indices[size_t(record.firstIndex) + i] = uint16_t(record.firstVertex + polygon.indices[i]);
    }
}

void LGTextureAtlas::insertPolygon_atIndex(const lgPolygon& polygon, uint32_t index)
{
    QV_ASSERT(index != kLGAtlasNotFound, "Invalid index");
    // An index equal to the total appends. Only vertex and index room grows on insert; record
    // slots are fixed by the capacity, so a full atlas needs resizeCapacity first.
    QV_ASSERT(index <= m_totalPolygons, "LGTextureAtlas: attempting to insert index %u beyond totalPolygons: %u", index,
        m_totalPolygons);
    QV_ASSERT(index < m_capacity, "insertPolygonAtIndex: invalid index");
    QV_ASSERT(polygon.vertexCount > 0 && polygon.vertices, "Invalid polygon");
    reserveData(uint64_t(m_totalVertices) + polygon.vertexCount, uint64_t(m_totalIndices) + polygon.indexCount);

    Record record;
    // The new polygon starts where the previous one ends, for example at vertex 10 after one that
    // starts at 6 and has 4 vertices. Index 0 keeps the zero start of a fresh record.
    if (index > 0) {
        const Record& previous = m_records[index - 1];
        record.firstVertex = previous.firstVertex + previous.vertexCount;
        record.firstIndex = previous.firstIndex + previous.indexCount;
    }
    // Runs before the records move up, since it still reads the polygon now at `index` from its
    // old slot.
    shiftFollowing(index, polygon.vertexCount, polygon.indexCount);
    if (index < m_totalPolygons) {
        std::move_backward(
            m_records.begin() + index, m_records.begin() + m_totalPolygons, m_records.begin() + m_totalPolygons + 1);
    }
    record.vertexCount = polygon.vertexCount;
    record.indexCount = polygon.indexCount;
    m_records[index] = record;
    writePolygon(polygon, record);
    ++m_totalPolygons;
    m_totalVertices += polygon.vertexCount;
    m_totalIndices += polygon.indexCount;
    m_dirty = m_indicesDirty = true;
}

void LGTextureAtlas::updatePolygon_atIndex(const lgPolygon& polygon, uint32_t index)
{
    QV_ASSERT(index < m_capacity, "updatePolygonWithTexture: Invalid index");
    // Updating the slot just past the end appends; anything further fails the insert's range
    // assertion.
    if (index >= m_totalPolygons) {
        insertPolygon_atIndex(polygon, index);
        return;
    }
    QV_ASSERT(polygon.vertexCount > 0 && polygon.vertices, "Invalid polygon");
    Record& record = m_records[index];
    // Replacing 4 vertices and 6 indices by 6 and 12 gives dv 2 and di 6, and later polygons move
    // by that much. Equal counts give 0 and 0, and the data is overwritten in place.
    const int64_t dv = int64_t(polygon.vertexCount) - record.vertexCount;
    const int64_t di = int64_t(polygon.indexCount) - record.indexCount;
    // Also when only the index count changes: the data after it must move too.
    if (dv != 0 || di != 0) {
        reserveData(uint64_t(int64_t(m_totalVertices) + dv), uint64_t(int64_t(m_totalIndices) + di));
        shiftFollowing(index + 1, dv, di);
        m_totalVertices = uint32_t(m_totalVertices + dv);
        m_totalIndices = uint32_t(m_totalIndices + di);
    }
    Record& stored = m_records[index];
    stored.vertexCount = polygon.vertexCount;
    stored.indexCount = polygon.indexCount;
    writePolygon(polygon, stored);
    m_dirty = m_indicesDirty = true;
}

void LGTextureAtlas::removePolygonAtIndex(uint32_t index)
{
    QV_ASSERT(index < m_totalPolygons, "removePolygonAtIndex: Invalid index");
    // A copy, because closing the gap in the records overwrites this slot while its counts are
    // still needed.
    const Record removed = m_records[index];
    shiftFollowing(index + 1, -int64_t(removed.vertexCount), -int64_t(removed.indexCount));
    std::move(m_records.begin() + index + 1, m_records.begin() + m_totalPolygons, m_records.begin() + index);
    --m_totalPolygons;
    m_records[m_totalPolygons] = Record {};
    m_totalVertices -= removed.vertexCount;
    m_totalIndices -= removed.indexCount;
    m_dirty = m_indicesDirty = true;
}

void LGTextureAtlas::removeAllPolygons()
{
    std::fill(m_records.begin(), m_records.end(), Record {});
    std::fill(m_vertices.begin(), m_vertices.end(), ccV3F_C4B_T2F {});
    std::fill(m_indices.begin(), m_indices.end(), uint16_t(0));
    m_totalPolygons = m_totalVertices = m_totalIndices = 0;
    m_dirty = m_indicesDirty = true;
}

// ---- debugging

std::string LGTextureAtlas::bufferText(uint32_t first, uint32_t count) const
{
    std::string text;
    for (uint32_t i = first; i < first + count && i < m_totalIndices; ++i) {
        const uint16_t n = m_indices[i];
        const ccV3F_C4B_T2F& v = m_vertices[n];
        text += platform::stringWithFormat("index(%lu) ==> vertex[%u] -> (%f, %f, %f) (%f, %f) (%u, %u, %u, %u)\n",
            static_cast<unsigned long>(i), unsigned(n), double(v.vertices.x), double(v.vertices.y),
            double(v.vertices.z), double(v.texCoords.u), double(v.texCoords.v), unsigned(v.colors.r),
            unsigned(v.colors.g), unsigned(v.colors.b), unsigned(v.colors.a));
    }
    return text;
}

std::string LGTextureAtlas::polygonsText(uint32_t first, uint32_t count) const
{
    std::string text;
    for (uint32_t p = first; p < first + count && p < m_totalPolygons; ++p) {
        text += platform::stringWithFormat("--- polygon: %lu ---\n", static_cast<unsigned long>(p));
        text += bufferText(m_records[p].firstIndex, m_records[p].indexCount);
    }
    return text;
}

namespace {

// A dump is asked for by a developer: it goes to standard output, as asked, not to the log.
std::string printed(std::string text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return text;
}

} // namespace

std::string LGTextureAtlas::dumpBufferFromIndex_length(uint32_t first, uint32_t count) const
{
    return printed(bufferText(first, count));
}

std::string LGTextureAtlas::dumpPolygonsFromIndex_length(uint32_t first, uint32_t count) const
{
    return printed(polygonsText(first, count));
}

std::string LGTextureAtlas::dumpPolygons() const
{
    // With fewer than three polygons both ends are all of them.
    const uint32_t last = m_totalPolygons >= 2 ? m_totalPolygons - 2 : 0;
    // The two ends overlap in a short atlas: with three polygons the text holds 0, 1, 1, 2.
    return printed(polygonsText(0, 2) + polygonsText(last, 2));
}

uint32_t LGTextureAtlas::findColoredPolygon() const
{
    for (uint32_t p = 0; p < m_totalPolygons; ++p) {
        if (m_records[p].vertexCount == 0)
            continue;
        const ccColor4B& c = m_vertices[m_records[p].firstVertex].colors;
        if (c.r != 255 || c.g != 255 || c.b != 255)
            return p;
    }
    return kLGNoPolygon;
}

bool LGTextureAtlas::resizeCapacity(uint32_t capacity)
{
    if (capacity == m_capacity) {
        return true;
    }
    QV_ASSERT(capacity >= 1, "LGTextureAtlas capacity must be at least 1");
    // Cutting polygons keeps the totals those that stay hold.
    uint32_t totalPolygons = m_totalPolygons, totalVertices = m_totalVertices, totalIndices = m_totalIndices;
    // Worked out before the resize, which drops the later records. Cutting to 2 polygons, with
    // record 1 starting at vertex 4 and holding 6, leaves 10 vertices in use.
    if (capacity < totalPolygons) {
        totalPolygons = capacity;
        const Record& last = m_records[capacity - 1];
        totalVertices = last.firstVertex + last.vertexCount;
        totalIndices = last.firstIndex + last.indexCount;
    }
    // A throw can come after the records were resized but before the other arrays were, so on
    // failure all three are dropped together.
    try {
        m_records.resize(capacity);
        // The larger of the average room and the real use, so that big polygons stay whole: 2
        // slots average 12 vertices, but if the two kept polygons hold 20, 20 remain.
        m_vertices.resize(std::max<size_t>(size_t(capacity) * kVerticesPerSlot, totalVertices));
        m_indices.resize(std::max<size_t>(size_t(capacity) * kIndicesPerSlot, totalIndices));
    } catch (const std::exception&) {
        // Nothing of the old contents is kept: an empty atlas that says it failed.
        m_records = {};
        m_vertices = {};
        m_indices = {};
        m_totalPolygons = m_totalVertices = m_totalIndices = 0;
        m_capacity = 0;
        m_dirty = m_indicesDirty = true;
        return false;
    }
    m_totalPolygons = totalPolygons;
    m_totalVertices = totalVertices;
    m_totalIndices = totalIndices;
    m_capacity = capacity;
    m_dirty = m_indicesDirty = true;
    return true;
}

void LGTextureAtlas::drawNumberOfPolygons_fromIndex(uint32_t n, uint32_t start)
{
    if (n == 0 || start >= m_totalPolygons) {
        return;
    }
    n = std::min(n, m_totalPolygons - start);
    const uint32_t firstIndex = m_records[start].firstIndex;
    const Record& last = m_records[start + n - 1];
    // Polygons lie back to back, so the run is one span: from index 12 to a last polygon at 30
    // with 6 indices is 24.
    const uint32_t count = last.firstIndex + last.indexCount - firstIndex;
    if (count == 0) {
        return;
    }
    GL._glBindTexture(GL_TEXTURE_2D, texture() ? texture()->name() : 0);
    GL._glEnable(GL_TEXTURE_2D);
    const ccV3F_C4B_T2F* vertices = m_vertices.data();
    // A named object, so it lives until the method returns and covers the draw call below.
    const LGOpaqueWhiteReplace white(
        vertices + m_records[start].firstVertex, vertices + last.firstVertex + last.vertexCount);
    if (m_usesVertexBuffers) {
        drawIndicesFromBuffers(firstIndex, count);
    } else {
        drawIndicesFromArrays(firstIndex, count);
    }
}

void LGTextureAtlas::updateVertexBuffers()
{
    if (!m_buffersVBO[0]) {
        glGenBuffers(2, m_buffersVBO);
        // New buffers hold nothing, so both uploads are forced whatever the flags said.
        m_dirty = m_indicesDirty = true;
    }
    // Only the used part goes up, and only after a change.
    if (m_dirty) {
        GL._glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
        glBufferData(
            GL_ARRAY_BUFFER, GLsizeiptr(sizeof(ccV3F_C4B_T2F) * m_totalVertices), m_vertices.data(), GL_DYNAMIC_DRAW);
        m_dirty = false;
    }
    if (m_indicesDirty) {
        GL._glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
        glBufferData(
            GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(uint16_t) * m_totalIndices), m_indices.data(), GL_DYNAMIC_DRAW);
        m_indicesDirty = false;
    }
    // GL can hold several error flags and returns one per call, hence the loop; errors left by
    // earlier GL calls surface here as well.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        LLOG_ERROR(LogGroup::Textures, "OpenGL error 0x%04X in %s\n", unsigned(error),
            "-[LGTextureAtlas updateVertexBuffers]");
    }
}

void LGTextureAtlas::drawIndicesFromBuffers(uint32_t first, uint32_t count)
{
    updateVertexBuffers();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GL._glEnable(GL_TEXTURE_2D);
    // The update binds only what it uploads, so with clean flags nothing is bound yet; the pointer
    // calls below take the buffer bound at this moment.
    GL._glBindBuffer(GL_ARRAY_BUFFER, m_buffersVBO[0]);
    constexpr GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glVertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, colors)));
    glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(ccV3F_C4B_T2F, texCoords)));
    GL._glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffersVBO[1]);
    // With an element buffer bound, the last argument is a byte offset: first index 12 gives 24.
    glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(sizeof(uint16_t) * size_t(first)));
    ++s_drawCallCount;
    // A buffer left bound would make a later draw from memory read its pointers as buffer offsets.
    GL._glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL._glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void LGTextureAtlas::drawIndicesFromArrays(uint32_t first, uint32_t count)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GL._glEnable(GL_TEXTURE_2D);
    const auto* base = reinterpret_cast<const uint8_t*>(m_vertices.data());
    glVertexPointer(3, GL_FLOAT, sizeof(ccV3F_C4B_T2F), base);
    // Byte offsets in the vertex: three floats of position take 12 bytes, and four colour bytes
    // end at 16. The pointers count as memory addresses only while no array buffer is bound.
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ccV3F_C4B_T2F), base + 12);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ccV3F_C4B_T2F), base + 16);
    glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_SHORT, m_indices.data() + first);
    ++s_drawCallCount;
    m_dirty = m_indicesDirty = false;
}
