#pragma once

// The particle renderer the game uses: every particle a textured, coloured, rotated
// square. Quad i belongs to the particle in slot i; each frame the live particles'
// quads are written, uploaded with one sub-data call into a dynamic vertex buffer
// sized for the whole capacity, and drawn with one indexed call.
//
// Drawing through a particle batch node is not supported: a system always draws
// its own quads.

#include "view/engine/particles/CCParticleSystem.h"

#include <cstdint>
#include <memory>
#include <string>

class CCSpriteFrame;

class CCParticleSystemQuad : public CCParticleSystem {
public:
    // Creation (none when the file is refused or the arrays cannot be had)
    CCParticleSystemQuad() = default;
    ~CCParticleSystemQuad() override;
    static Ref<CCParticleSystemQuad> particleWithFile(const std::string& path);
    static Ref<CCParticleSystemQuad> particleWithTotalParticles(uint32_t capacity);
    bool initWithTotalParticles(uint32_t capacity) override;

    // Texture
    // Texture coordinates of every quad from a rectangle in points.
    void initTexCoordsWithRect(const CGRect& rect);
    void setTexture_withRect(const Ref<CCTexture2D>& texture, const CGRect& rect);
    // The whole texture.
    void setTexture(const Ref<CCTexture2D>& texture) override;
    // A frame with an offset is a programming error.
    void setDisplayFrame(CCSpriteFrame& frame);
    const CGRect& textureRect() const { return m_textureRect; }

    // Vertex data
    ccV3F_C4B_T2F_Quad* quads() { return m_quads.get(); }
    const ccV3F_C4B_T2F_Quad* quads() const { return m_quads.get(); }
    const uint16_t* indices() const { return m_indices.get(); }
    uint32_t quadsID() const { return m_quadsID; }
    void initIndices();

    // Renderer hooks
    void updateQuadWithParticle_newPosition(sCCParticle& particle, CGPoint newPosition) override;
    void postStep() override;
    void draw() override;

private:
    std::unique_ptr<ccV3F_C4B_T2F_Quad[]> m_quads;
    std::unique_ptr<uint16_t[]> m_indices;
    CGRect m_textureRect;
    uint32_t m_quadsID = 0;
};
