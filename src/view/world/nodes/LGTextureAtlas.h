#pragma once

// The vertices and triangle indices of many polygons of one texture, of any
// vertex counts, in two contiguous arrays in atlas order, so any run of
// consecutive polygons draws with one indexed call. Stored index values are
// absolute vertex numbers; inserting, resizing or removing a polygon moves the
// data of every later polygon and rebases their indices.
//
// Slots hold 6 vertices and 12 indices on average; the arrays grow by what the
// polygons actually hold, so polygons with more vertices than the average never
// write past the arrays.
//
// Where the device has vertex buffers the atlas draws from two GL buffer objects
// (made on the first draw, when a GL context is surely current), refilled with
// the used part of the arrays only after a change; elsewhere it draws from the
// arrays in memory. Either way the array and element buffer bindings are 0 after
// a draw.
//
// It is the engine's texture atlas in the polygon form: a batch node holding one
// answers it as its atlas, and the texture is the engine atlas's own. The quad
// arrays of the engine atlas stay empty (no quads, no capacity for them).

#include "view/engine/support/ccTypes.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/engine/textures/CCTextureAtlas.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// One polygon as a caller hands it over; the atlas copies it.
struct lgPolygon {
    uint32_t vertexCount = 0;
    const ccV3F_C4B_T2F* vertices = nullptr;
    uint32_t indexCount = 0;
    const uint16_t* indices = nullptr; // local to the polygon
};

class LGTextureAtlas : public CCTextureAtlas {
public:
    static constexpr uint32_t kVerticesPerSlot = 6;
    static constexpr uint32_t kIndicesPerSlot = 12;

    ~LGTextureAtlas() override;

    // Creation: capacity is a number of polygon slots (at least 1). False, with a log line,
    // when the memory for them cannot be had.
    bool initWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity);

    // Editing (a bad index or an empty polygon is a programming error)
    void insertPolygon_atIndex(const lgPolygon& polygon, uint32_t index);
    void updatePolygon_atIndex(const lgPolygon& polygon, uint32_t index);
    void removePolygonAtIndex(uint32_t index);
    void removeAllPolygons();
    // The engine atlas's name for emptying it (this atlas keeps no quads of its own).
    void removeAllQuads() { removeAllPolygons(); }
    // False when the memory cannot be had: the atlas is then empty, with no capacity.
    bool resizeCapacity(uint32_t capacity);
    bool hasSpaceForIndex(uint32_t index) const { return index < m_capacity; }

    // Drawing
    void drawPolygons() { drawNumberOfPolygons_fromIndex(m_totalPolygons, 0); }
    void drawNumberOfPolygons(uint32_t n) { drawNumberOfPolygons_fromIndex(n, 0); }
    void drawNumberOfPolygons_fromIndex(uint32_t n, uint32_t start);

    // Debugging: the used index and polygon data as text (also printed on standard output),
    // and the first polygon whose first vertex is tinted (kLGNoPolygon when none is).
    static constexpr uint32_t kLGNoPolygon = 0x7FFFFFFF;
    std::string dumpBufferFromIndex_length(uint32_t first, uint32_t count) const;
    std::string dumpPolygonsFromIndex_length(uint32_t first, uint32_t count) const;
    // The first two and the last two polygons.
    std::string dumpPolygons() const;
    uint32_t findColoredPolygon() const;

    // Draw calls issued by every atlas of the process (probes and tests count them).
    static uint64_t drawCallCount() { return s_drawCallCount; }

    // State
    uint32_t capacity() const { return m_capacity; }
    uint32_t totalPolygons() const { return m_totalPolygons; }
    uint32_t totalVertices() const { return m_totalVertices; }
    uint32_t totalIndices() const { return m_totalIndices; }
    const ccV3F_C4B_T2F* vertices() const { return m_vertices.data(); }
    const uint16_t* indices() const { return m_indices.data(); }
    uint32_t firstVertexOfPolygon(uint32_t index) const { return m_records[index].firstVertex; }
    uint32_t firstIndexOfPolygon(uint32_t index) const { return m_records[index].firstIndex; }
    uint32_t vertexCountOfPolygon(uint32_t index) const { return m_records[index].vertexCount; }
    uint32_t indexCountOfPolygon(uint32_t index) const { return m_records[index].indexCount; }
    bool dirty() const { return m_dirty; }
    bool indicesDirty() const { return m_indicesDirty; }
    // Decided at initialisation from the device (UIDevice::supportsVertexBuffers).
    bool usesVertexBuffers() const { return m_usesVertexBuffers; }

private:
    struct Record {
        uint32_t firstVertex = 0;
        uint32_t vertexCount = 0;
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
    };
    // Moves the data of polygons from `first` on by (dv, di), rebasing their index values.
    void shiftFollowing(uint32_t first, int64_t dv, int64_t di);
    void reserveData(uint64_t vertices, uint64_t indices);
    // Fresh zeroed arrays for `capacity` slots; false, leaving the old ones, without the memory.
    bool allocate(uint32_t capacity);
    std::string bufferText(uint32_t first, uint32_t count) const;
    std::string polygonsText(uint32_t first, uint32_t count) const;
    void writePolygon(const lgPolygon& polygon, const Record& record);
    void updateVertexBuffers();
    void drawIndicesFromBuffers(uint32_t first, uint32_t count);
    void drawIndicesFromArrays(uint32_t first, uint32_t count);

    uint32_t m_capacity = 0;
    // The arrays live on the C heap, so that memory the system refuses is a failure the
    // atlas answers (std::bad_alloc from the allocator), also under the address sanitizer.
    template <typename T> struct CHeapAllocator {
        using value_type = T;
        CHeapAllocator() = default;
        template <typename U> CHeapAllocator(const CHeapAllocator<U>&) { }
        T* allocate(size_t n)
        {
            if (n > SIZE_MAX / sizeof(T))
                throw std::bad_alloc();
            void* memory = std::malloc(n * sizeof(T));
            if (!memory)
                throw std::bad_alloc();
            return static_cast<T*>(memory);
        }
        void deallocate(T* memory, size_t) { std::free(memory); }
        template <typename U> bool operator==(const CHeapAllocator<U>&) const { return true; }
    };
    template <typename T> using CHeapVector = std::vector<T, CHeapAllocator<T>>;
    CHeapVector<Record> m_records;
    CHeapVector<ccV3F_C4B_T2F> m_vertices;
    CHeapVector<uint16_t> m_indices;
    uint32_t m_totalPolygons = 0;
    uint32_t m_totalVertices = 0;
    uint32_t m_totalIndices = 0;
    bool m_dirty = false;
    bool m_indicesDirty = false;
    static inline uint64_t s_drawCallCount = 0;
    bool m_usesVertexBuffers = false;
    uint32_t m_buffersVBO[2] = { 0, 0 }; // array buffer, element buffer
};
