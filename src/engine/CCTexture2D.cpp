/*
 * Uploads raw pixels into an OpenGL texture and keeps what is needed to draw with it: name, size
 * and the part the content fills. Initialization creates and binds the name, sets linear filtering
 * and then uploads, so a GL context must be current for it, for filter changes and for deleting
 * the texture. The content size is stored in pixels, and contentSize() converts it to points on
 * each call.
 */
#include "engine/CCTexture2D.h"

#include "engine/ccMacros.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"

namespace {

TexturePixelFormat s_defaultAlphaPixelFormat = kTexturePixelFormat_RGBA8888;

struct GLUpload {
    GLenum format; // doubles as internal format
    GLenum type;
};

// GL format and type of the formats that can be uploaded as raw pixels; false for the others.
bool uploadFor(TexturePixelFormat format, GLUpload* upload)
{
    switch (format) {
    case kTexturePixelFormat_RGBA8888:
        *upload = { GL_RGBA, GL_UNSIGNED_BYTE };
        return true;
    case kTexturePixelFormat_RGB565:
        *upload = { GL_RGB, GL_UNSIGNED_SHORT_5_6_5 };
        return true;
    case kTexturePixelFormat_A8:
        *upload = { GL_ALPHA, GL_UNSIGNED_BYTE };
        return true;
    case kTexturePixelFormat_AI88:
        *upload = { GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE };
        return true;
    case kTexturePixelFormat_RGBA4444:
        *upload = { GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 };
        return true;
    case kTexturePixelFormat_RGB5A1:
        *upload = { GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1 };
        return true;
    // RGB888, I8 and the PVRTC formats land here, and the upload argument stays as it was.
    default:
        return false;
    }
}

bool isPowerOfTwo(uint32_t value)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. Zero
    // would pass that test, hence the first check.
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

// Creation

CCTexture2D::~CCTexture2D()
{
    // A name of 0 means no texture was created; with the flag off, the GL texture outlives this
    // object.
    if (name_ != 0 && shouldDeleteOpenGLTexture_) {
        GLuint name = name_;
        glDeleteTextures(1, &name);
    }
}

void CCTexture2D::initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
    const void* data, TexturePixelFormat format, uint32_t pixelsWide, uint32_t pixelsHigh, CGSize contentSize)
{
    GLUpload upload {};
    bool uploadable = uploadFor(format, &upload);
    QV_ASSERT(uploadable, ""); // callers only pass formats they made the pixels in
    // Rows are read as packed, with no padding. Under GL's default alignment of 4, an A8 image 3
    // pixels wide would be read at 4 bytes per row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    // The name and dimensions must be stored before setAntiAliasTexParameters(), which binds the
    // one and checks the others.
    name_ = name;
    width_ = pixelsWide;
    height_ = pixelsHigh;
    glBindTexture(GL_TEXTURE_2D, name_);
    setAntiAliasTexParameters();
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(upload.format), GLsizei(pixelsWide), GLsizei(pixelsHigh), 0, upload.format,
        upload.type, data);

    size_ = contentSize;
    format_ = format;
    // The content may fill only part of the texture: 100 pixels of 128 give a maxS_ of 0.78125.
    maxS_ = contentSize.width / float(pixelsWide);
    maxT_ = contentSize.height / float(pixelsHigh);
    hasPremultipliedAlpha_ = false;
    shouldDeleteOpenGLTexture_ = true;
    resolutionType_ = 0;
}

std::string CCTexture2D::description() const
{
    return platform::stringWithFormat("<%@ = %08X | Name = %i | Dimensions = %ix%i | Coordinates = (%.2f, %.2f)>",
        ccClassName(*this), uintptr_t(this), name_, width_, height_, maxS_, maxT_);
}

CGSize CCTexture2D::contentSize() const
{
    float factor = CC_CONTENT_SCALE_FACTOR();
    return { size_.width / factor, size_.height / factor };
}

// GL filter parameters

void CCTexture2D::setTexParameters(const ccTexParams& params)
{
    QV_ASSERT((isPowerOfTwo(width_) && isPowerOfTwo(height_))
            || (params.wrapS == GL_CLAMP_TO_EDGE && params.wrapT == GL_CLAMP_TO_EDGE),
        "GL_CLAMP_TO_EDGE should be used in NPOT textures");
    // Replaces whatever 2D texture was bound to the active unit and does not put it back.
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(params.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(params.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(params.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(params.wrapT));
}

void CCTexture2D::setAntiAliasTexParameters()
{
    setTexParameters({ GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE });
}

void CCTexture2D::setAliasTexParameters()
{
    setTexParameters({ GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE });
}

// Pixel formats

TexturePixelFormat CCTexture2D::defaultAlphaPixelFormat()
{
    return s_defaultAlphaPixelFormat;
}

void CCTexture2D::setDefaultAlphaPixelFormat(TexturePixelFormat format)
{
    s_defaultAlphaPixelFormat = format;
}

// For a byte count, multiply by the number of pixels before dividing by 8: 256 x 256 at 4 bits is
// 32768 bytes, while 4 / 8 alone is 0 in integers.
uint32_t CCTexture2D::bitsPerPixelForFormat() const
{
    switch (format_) {
    case kTexturePixelFormat_RGBA8888:
        return 32;
    case kTexturePixelFormat_RGB888:
        return 24;
    case kTexturePixelFormat_RGB565:
    case kTexturePixelFormat_AI88:
    case kTexturePixelFormat_RGBA4444:
    case kTexturePixelFormat_RGB5A1:
        return 16;
    case kTexturePixelFormat_A8:
    case kTexturePixelFormat_I8:
        return 8;
    case kTexturePixelFormat_PVRTC4:
        return 4;
    case kTexturePixelFormat_PVRTC2:
        return 2;
    default:
        QV_ASSERT(false, "bitsPerPixelForFormat: %ld, unrecognised pixel format", long(format_));
        return 0;
    }
}
