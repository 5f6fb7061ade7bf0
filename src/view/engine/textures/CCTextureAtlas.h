#pragma once

// A growable array of textured quads of one texture, mirrored in a GL vertex buffer
// and drawn with one indexed call: what makes batching possible. The client copy is
// the truth; the vertex buffer is refreshed from it before a draw, for the quads that
// changed since their last upload and lie in the range being drawn.
//
// Drawing expects the engine's default GL state (2D texturing on; vertex, colour and
// texture-coordinate arrays enabled) and leaves both buffer bindings at 0.

#include "view/engine/support/ccTypes.h"
#include "view/engine/textures/CCTexture2D.h"

#include <algorithm>
#include <cstdint>
#include <string>

class CCTextureAtlas : public platform::Object {
public:
    // Creation (none when the arrays cannot be had or the image does not load)
    CCTextureAtlas() = default;
    ~CCTextureAtlas() override;
    static Ref<CCTextureAtlas> textureAtlasWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity);
    static Ref<CCTextureAtlas> textureAtlasWithFile_capacity(const std::string& file, uint32_t capacity);
    bool initWithTexture_capacity(const Ref<CCTexture2D>& texture, uint32_t capacity);
    bool initWithFile_capacity(const std::string& file, uint32_t capacity);
    std::string description() const override;

    // Editing (indices out of range are programming errors)
    void updateQuad_atIndex(const ccV3F_C4B_T2F_Quad& quad, uint32_t index);
    void insertQuad_atIndex(const ccV3F_C4B_T2F_Quad& quad, uint32_t index);
    void insertQuads_atIndex_amount(const ccV3F_C4B_T2F_Quad* quads, uint32_t index, uint32_t amount);
    void insertQuadFromIndex_atIndex(uint32_t oldIndex, uint32_t newIndex);
    void insertQuadsFromIndex_amount_atIndex(uint32_t oldIndex, uint32_t amount, uint32_t newIndex);
    void removeQuadAtIndex(uint32_t index);
    void removeQuadsAtIndex_amount(uint32_t index, uint32_t amount);
    // Total to 0; the arrays and the upload marks stay.
    void removeAllQuads() { m_totalQuads = 0; }
    // False when the arrays cannot be had: the atlas is then empty, without arrays.
    bool resizeCapacity(uint32_t capacity);
    // Neither changes the total nor marks anything for upload.
    void fillWithEmptyQuadsFromIndex_amount(uint32_t index, uint32_t amount);
    void increaseTotalQuadsWith(uint32_t amount) { m_totalQuads += amount; }
    // Copies quads index .. total-1 to start at newIndex; the caller marks the change.
    void moveQuadsFromIndex_to(uint32_t index, uint32_t newIndex);

    // Drawing
    void drawQuads() { drawNumberOfQuads_fromIndex(m_totalQuads, 0); }
    void drawNumberOfQuads(uint32_t n) { drawNumberOfQuads_fromIndex(n, 0); }
    void drawNumberOfQuads_fromIndex(uint32_t n, uint32_t start);

    // Accessors
    uint32_t totalQuads() const { return m_totalQuads; }
    uint32_t capacity() const { return m_capacity; }
    CCTexture2D* texture() const { return m_texture.get(); }
    void setTexture(const Ref<CCTexture2D>& texture) { m_texture = texture; }
    // For writing: every quad is marked for upload.
    ccV3F_C4B_T2F_Quad* quads();
    const ccV3F_C4B_T2F_Quad* quadsForReading() const { return m_quads; }
    const uint16_t* indices() const { return m_indices; }
    // Whether some quad in use still waits for its upload to the vertex buffer.
    bool dirty() const { return m_dirtyBegin < std::min(m_dirtyEnd, m_totalQuads); }
    void initIndices();

private:
    void markDirty(uint32_t begin, uint32_t end);
    void markAllDirty() { markDirty(0, m_capacity); }
    bool anyMarked() const { return m_dirtyBegin < m_dirtyEnd; }
    void freeArrays();

    uint32_t m_totalQuads = 0;
    uint32_t m_capacity = 0;
    ccV3F_C4B_T2F_Quad* m_quads = nullptr;
    uint16_t* m_indices = nullptr;
    Ref<CCTexture2D> m_texture;
    uint32_t m_buffersVBO[2] = { 0, 0 };
    // Quads [begin, end) changed since their last upload (empty when begin >= end).
    uint32_t m_dirtyBegin = 0;
    uint32_t m_dirtyEnd = 0;
};
