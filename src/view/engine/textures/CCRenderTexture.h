#pragma once

// A node that owns a texture attached to a GL framebuffer object, so that other nodes
// can be drawn into the texture instead of the screen: begin, visit them, end. A child
// sprite shows the texture (turned upright); the content can be read back as an image
// or encoded data, and saved.
//
// Saving writes only under the game's data root (its Documents folder), never into the
// resource folders the game reads its pictures from.

#include "platform/foundation/Error.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/textures/CCTexture2D.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Image;
}

enum CCRenderTextureImageFormat : int32_t {
    kCCImageFormatJPG = 0,
    kCCImageFormatPNG = 1,
    kCCImageFormatRawData = 2,
};

class CCRenderTexture : public CCNode {
public:
    // Creation (sizes in points). None, with a log line, for the A8 format or a
    // framebuffer the driver cannot complete.
    ~CCRenderTexture() override;
    static Ref<CCRenderTexture> renderTextureWithWidth_height(int32_t width, int32_t height);
    static Ref<CCRenderTexture> renderTextureWithWidth_height_pixelFormat(
        int32_t width, int32_t height, TexturePixelFormat format);
    bool initWithWidth_height(int32_t width, int32_t height);
    bool initWithWidth_height_pixelFormat(int32_t width, int32_t height, TexturePixelFormat format);

    // Drawing into the texture (pairs; no nesting)
    void begin();
    void beginWithClear_g_b_a(float r, float g, float b, float a);
    void end();
    void clear_g_b_a(float r, float g, float b, float a);

    // Reading back (RGBA8888 only; upright, the top row first)
    Ref<platform::Image> getUIImageFromBuffer();
    platform::Expected<std::vector<uint8_t>> getUIImageAsDataFromBuffer(CCRenderTextureImageFormat format);
    // `name` is a path relative to the data root's Documents folder; one that climbs
    // out of it is refused.
    platform::Expected<void> saveBuffer(const std::string& name);
    platform::Expected<void> saveBuffer_format(const std::string& name, CCRenderTextureImageFormat format);
    // Where saveBuffer writes a name (empty when the name is refused).
    static std::string savePathForName(const std::string& name);

    CCSprite* sprite() const { return m_sprite.get(); }
    void setSprite(const Ref<CCSprite>& sprite) { m_sprite = sprite; }
    CCTexture2D* texture() const { return m_texture; }
    TexturePixelFormat pixelFormat() const { return m_pixelFormat; }
    // The framebuffer `begin` binds: made with the texture, in the context current then.
    // Framebuffers are not shared between contexts, so one drawing in another context that
    // shares the texture sets a framebuffer of its own over the texture while it draws,
    // and the made one back after.
    uint32_t framebuffer() const { return m_fbo; }
    void setFramebuffer(uint32_t framebuffer) { m_fbo = framebuffer; }

private:
    platform::Expected<std::vector<uint8_t>> readUprightPixels();
    CGSize displaySizeInPixels() const;

    uint32_t m_fbo = 0;
    int32_t m_oldFBO = 0;
    bool m_scissorWasOn = false;
    CCTexture2D* m_texture = nullptr; // held by the sprite
    Ref<CCSprite> m_sprite;
    TexturePixelFormat m_pixelFormat = kTexturePixelFormat_RGBA8888;
    CGSize m_displaySize; // of the frame being drawn when begin was called
    int32_t m_oldViewport[4] = {};
    float m_undoneTurn = 0; // degrees of the director's framebuffer turn taken out of the projection
};

// The outline of a polygon in the current GL colour; points in points.
void ccDrawPoly(const CGPoint* points, uint32_t count, bool closed);
// A filled rectangle in the current GL colour; corners as given (no scale factor).
void drawFilledRect(CGPoint from, CGPoint to);
