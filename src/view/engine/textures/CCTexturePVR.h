#pragma once

// Loader of PVR (version 2) texture files, plain, gzip'ed (".gz") or in a CCZ
// container (".ccz"): parses the header, splits the data into mip levels and
// makes one GL texture of them. Needs a current GL context. Damaged files are
// refused with a log line in the "Textures" group. PVRTC levels go up compressed
// where the GL takes PVRTC, and are decoded to RGBA8888 first where it does not
// (the texture's format stays the file's).

#include "platform/foundation/Object.h"
#include "view/engine/textures/CCTexture2D.h"

#include <cstdint>
#include <string>

inline constexpr int CC_PVRMIPMAP_MAX = 16;

struct PVRMipmap {
    const uint8_t* address = nullptr; // into the file data, valid only while it is loaded
    uint32_t len = 0;
};

class CCTexturePVR : public platform::Object {
public:
    // Creation: empty when the file cannot be read, parsed or uploaded.
    static Ref<CCTexturePVR> pvrTextureWithContentsOfFile(const std::string& path);
    // Only "file:" URLs are loaded; any other URL yields an empty reference.
    static Ref<CCTexturePVR> pvrTextureWithContentsOfURL(const std::string& url);
    CCTexturePVR() = default;
    ~CCTexturePVR() override;
    bool initWithContentsOfFile(const std::string& path);
    // The container named by `format` ("ccz", "gz"; anything else a plain file), or,
    // with an empty format, by the path's ending.
    bool initWithContentsOfFile_format(const std::string& path, const std::string& format);
    bool initWithContentsOfURL(const std::string& url);

    // Steps of loading. `length` is the number of bytes at `data`: the header's
    // claims are checked against it. The level table points into `data`.
    bool unpackPVRData_PVRLen(const uint8_t* data, uint32_t length);
    bool createGLTexture();

    // Accessors
    uint32_t name() const { return m_name; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    bool hasAlpha() const { return m_hasAlpha; }
    TexturePixelFormat format() const { return TexturePixelFormat(m_format); }
    bool retainName() const { return m_retainName; }
    // On when a texture object took over the GL name (destruction then leaves it alone).
    void setRetainName(bool retain) { m_retainName = retain; }
    int32_t numberOfMipmaps() const { return m_numberOfMipmaps; }
    uint32_t mipmapLength(int32_t level) const;

private:
    void reset();

    uint32_t m_tableFormatIndex = uint32_t(-1);
    int32_t m_numberOfMipmaps = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_hasAlpha = false;
    int32_t m_format = kTexturePixelFormat_Automatic;
    PVRMipmap m_mipmaps[CC_PVRMIPMAP_MAX];
    uint32_t m_name = 0;
    bool m_retainName = false;
};
