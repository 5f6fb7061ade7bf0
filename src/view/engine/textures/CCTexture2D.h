#pragma once

// One GL texture name together with the size of the picture it holds, the size
// of the GL allocation and its pixel format. The picture sits in the corner of
// the allocation; maxS and maxT are the fraction of it the picture covers.
// Needs a current GL context to be made and to be destroyed. The initialisers
// return false (and leave no GL name behind) when the texture cannot be made.

#include "platform/foundation/Object.h"
#include "view/engine/labels/CCTextFont.h"
#include "view/engine/support/CCGeometry.h"
#include "view/engine/textures/CCTexturePixels.h"

#include <cstdint>
#include <string>

namespace platform {
class Image;
}

// Pixel formats of textures.
enum TexturePixelFormat : int32_t {
    kTexturePixelFormat_Automatic = 0,
    kTexturePixelFormat_RGBA8888 = 1,
    kTexturePixelFormat_RGB565 = 2,
    kTexturePixelFormat_RGB888 = 3,
    kTexturePixelFormat_A8 = 4,
    kTexturePixelFormat_I8 = 5,
    kTexturePixelFormat_AI88 = 6,
    kTexturePixelFormat_RGBA4444 = 7,
    kTexturePixelFormat_RGB5A1 = 8,
    kTexturePixelFormat_PVRTC4 = 9,
    kTexturePixelFormat_PVRTC2 = 10,
};

// GL filters and wrap modes of a texture.
struct ccTexParams {
    uint32_t minFilter = 0;
    uint32_t magFilter = 0;
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
};

class CCTexturePVR;

class CCTexture2D : public platform::Object {
public:
    // Creation
    CCTexture2D() = default;
    ~CCTexture2D() override;
    // Uploads tightly packed rows; the first row in memory is drawn as the top of the
    // picture. Only RGBA8888, RGB565, A8, AI88, RGBA4444 and RGB5A1 can be uploaded.
    bool initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        const void* data, TexturePixelFormat format, uint32_t pixelsWide, uint32_t pixelsHigh, CGSize contentSize);
    // Frees a pixel buffer the texture code allocated; keepData_length hands `data` back.
    static void releaseData(void* data);
    static void* keepData_length(void* data, uint32_t length);
    std::string description() const override;

    // From a decoded image, in the default alpha pixel format (RGB565 and A8 drop
    // colour or keep alpha only). The picture sits in the top-left corner of an
    // allocation rounded to powers of two where the device needs them; false when
    // that exceeds the maximum texture size.
    bool initWithImage(const platform::Image& image);
    bool initWithImage_resolutionType(const platform::Image& image, int32_t resolutionType);

    // From text, as an A8 texture of power-of-two sides (false when no font is found).
    bool initWithString_dimensions_alignment_lineBreakMode_font(const std::string& string, CGSize dimensions,
        CCTextAlignment alignment, CCLineBreakMode lineBreakMode, const CCTextFont* font);
    bool initWithString_fontName_fontSize(const std::string& string, const std::string& fontName, float fontSize);
    bool initWithString_dimensions_alignment_fontName_fontSize(const std::string& string, CGSize dimensions,
        CCTextAlignment alignment, const std::string& fontName, float fontSize);
    bool initWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(const std::string& string,
        CGSize dimensions, CCTextAlignment alignment, CCLineBreakMode lineBreakMode, const std::string& fontName,
        float fontSize);

    // PVR: one square level of raw PVRTC data (of at least bpp x length x length / 8
    // bytes, and 32; decoded to RGBA8888 where the GL has no PVRTC), or a PVR file,
    // plain, gzip or CCZ.
    bool initWithPVRTCData_level_bpp_hasAlpha_length_pixelFormat(
        const void* data, int32_t level, int32_t bpp, bool hasAlpha, int32_t length, TexturePixelFormat pixelFormat);
    bool initWithPVRFile(const std::string& path);
    // The same with the container named (CCTexturePVR::initWithContentsOfFile_format).
    bool initWithPVRFile_format(const std::string& path, const std::string& format);
    // The same for a path already resolved (tools loading files from anywhere).
    bool initWithPVRFileAtPath_resolutionType(const std::string& fullPath, int32_t resolutionType);
    // Whether PVR pictures carry premultiplied colours (initially false).
    static void PVRImagesHavePremultipliedAlpha(bool flag);
    static bool PVRImagesHavePremultipliedAlpha();

    // Immediate drawing (client arrays; the colour array is switched off meanwhile)
    void drawAtPoint(CGPoint point) const;
    void drawInRect(CGRect rect) const;

    // Accessors
    uint32_t name() const { return m_name; }
    TexturePixelFormat pixelFormat() const { return m_format; }
    uint32_t pixelsWide() const { return m_width; }
    uint32_t pixelsHigh() const { return m_height; }
    float maxS() const { return m_maxS; }
    void setMaxS(float maxS) { m_maxS = maxS; }
    float maxT() const { return m_maxT; }
    void setMaxT(float maxT) { m_maxT = maxT; }
    bool hasPremultipliedAlpha() const { return m_hasPremultipliedAlpha; }
    bool shouldDeleteOpenGLTexture() const { return m_shouldDeleteOpenGLTexture; }
    // Off when the GL name belongs to someone else (destruction then leaves it alone).
    void setShouldDeleteOpenGLTexture(bool flag) { m_shouldDeleteOpenGLTexture = flag; }
    int32_t resolutionType() const { return m_resolutionType; }
    void setResolutionType(int32_t type) { m_resolutionType = type; }
    CGSize contentSizeInPixels() const { return m_size; }
    CGSize contentSize() const; // points

    // GL filter parameters (bind the texture)
    void setTexParameters(const ccTexParams& params);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();

    // Pixel formats
    // The format new textures made from images with alpha get (initially RGBA8888).
    static TexturePixelFormat defaultAlphaPixelFormat();
    static void setDefaultAlphaPixelFormat(TexturePixelFormat format);
    uint32_t bitsPerPixelForFormat() const;
    static uint32_t bitsPerPixelForFormat(TexturePixelFormat format);

protected:
    // Stands for a GL texture another owner keeps and deletes (the world's texture
    // context): the whole texture, maxS = maxT = 1, never deleted from here.
    void initWithForeignName(
        uint32_t name, TexturePixelFormat format, uint32_t pixelsWide, uint32_t pixelsHigh, bool premultipliedAlpha);

private:
    void deleteName();
    // Takes over the GL name of a loaded PVR texture.
    void takePVR(CCTexturePVR& pvr, int32_t resolutionType);
    void drawQuad(const float vertices[8]) const;

    uint32_t m_name = 0;
    CGSize m_size;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    TexturePixelFormat m_format = kTexturePixelFormat_Automatic;
    float m_maxS = 0;
    float m_maxT = 0;
    bool m_hasPremultipliedAlpha = false;
    bool m_shouldDeleteOpenGLTexture = false;
    int32_t m_resolutionType = 0;
};
