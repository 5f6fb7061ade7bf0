/*
 * Creates GL textures from raw pixels, images, text and PVR data, and draws them as single quads.
 * Images and text are turned into a pixel buffer and all end in the raw-pixel initialiser, while
 * PVR data goes to GL directly, through a software decoder or through a CCTexturePVR whose GL name
 * is taken over. Sizes are stored in pixels, and the used part of a padded texture is kept as the
 * largest texture coordinates, which the drawing calls rely on. Creating, drawing and destroying
 * all need a current GL context.
 */
#include "view/engine/textures/CCTexture2D.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/gl/GL.h"
#include "platform/graphics/Image.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTexturePVR.h"
#include "view/engine/textures/ccPVRTC.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Shared by all textures and read when one is created; a later change leaves existing textures as
// they are.
std::atomic<TexturePixelFormat> s_defaultAlphaPixelFormat { kTexturePixelFormat_RGBA8888 };
std::atomic<bool> s_PVRHaveAlphaPremultiplied { false };

constexpr GLenum kGLCompressedRGBPVRTC4 = 0x8C00; // GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
constexpr GLenum kGLCompressedRGBPVRTC2 = 0x8C01;
constexpr GLenum kGLCompressedRGBAPVRTC4 = 0x8C02;
constexpr GLenum kGLCompressedRGBAPVRTC2 = 0x8C03;

// The type tells GL how a pixel is packed: 16-bit formats with equal channels, such as RGBA4444
// and RGB5A1, differ only there.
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
    // Formats such as RGB888 and I8 have a size in bitsPerPixelForFormat but no raw upload here.
    default:
        return false;
    }
}

bool isPowerOfTwo(uint32_t value)
{
    // A power of two has a single bit set, so 64 & 63 is 0 while 96 & 95 is 64. Zero would pass
    // the bit test and is excluded first.
    return value != 0 && (value & (value - 1)) == 0;
}

void drainGLErrors()
{
    while (glGetError() != GL_NO_ERROR) {
        // Earlier faults are not ours to report; an upload's own error must not hide behind them.
    }
}

bool hasTransparency(const platform::Image& image)
{
    const std::vector<uint8_t>& pixels = image.pixels();
    // Pixels are RGBA, so alpha sits at bytes 3, 7, 11 and so on; the first value below 255
    // settles the answer.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 255)
            return true;
    }
    return false;
}

// Text dimensions come from callers' layout; a negative, huge or NaN size makes no texture.
bool textureSide(float points, uint32_t limit, uint32_t* side)
{
    // Written as !(points > 0) because every comparison with NaN is false, so NaN is refused too.
    // The limit is tested before the cast, since converting a float too large for uint32_t is
    // undefined.
    if (!(points > 0) || points > float(limit))
        return false;
    *side = ccNextPOT(uint32_t(std::ceil(points)));
    // Rounding up can pass the limit even when the size itself did not: 1100 under a limit of 1500
    // becomes 2048.
    return *side != 0 && *side <= limit;
}

} // namespace

// Creation

CCTexture2D::~CCTexture2D()
{
    // Must run while a GL context that knows the name is current.
    deleteName();
}

void CCTexture2D::deleteName()
{
    // A name borrowed through initWithForeignName is only forgotten, never deleted. Since m_name
    // ends as 0, a second call does nothing.
    if (m_name != 0 && m_shouldDeleteOpenGLTexture) {
        GLuint name = m_name;
        glDeleteTextures(1, &name);
    }
    m_name = 0;
}

bool CCTexture2D::initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
    const void* data, TexturePixelFormat format, uint32_t pixelsWide, uint32_t pixelsHigh, CGSize contentSize)
{
    GLUpload upload {};
    bool uploadable = uploadFor(format, &upload);
    // An unsupported format is the caller's mistake, unlike a size the driver refuses, which
    // returns false below.
    QV_ASSERT(uploadable, ""); // callers only pass formats they made the pixels in
    deleteName();
    // glGetError reports errors recorded earlier, so without this an old one would make a good
    // upload look failed.
    drainGLErrors();
    // GL assumes rows padded to 4 bytes by default. An A8 row 5 pixels wide has 5 bytes here, and
    // GL would step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = 0;
    glGenTextures(1, &name);
    m_name = name;
    m_width = pixelsWide;
    m_height = pixelsHigh;
    // Set before the upload, because deleteName on the failure path deletes the name only when the
    // texture owns it.
    m_shouldDeleteOpenGLTexture = true;
    glBindTexture(GL_TEXTURE_2D, m_name);
    // GL's default minification filter expects mipmaps, and a texture without them would not be
    // drawn. The call binds m_name and checks the sides, so those are set first.
    setAntiAliasTexParameters();
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(upload.format), GLsizei(pixelsWide), GLsizei(pixelsHigh), 0, upload.format,
        upload.type, data);
    if (glGetError() != GL_NO_ERROR) {
        deleteName(); // a size the driver refuses: no half-made texture
        return false;
    }

    m_size = contentSize;
    m_format = format;
    // The share of the texture that holds content: 200 pixels in a width of 256 give 0.78125.
    m_maxS = contentSize.width / float(pixelsWide);
    m_maxT = contentSize.height / float(pixelsHigh);
    // Reset on every upload, so callers that know better, such as initWithImage_resolutionType,
    // set these after this call returns.
    m_hasPremultipliedAlpha = false;
    m_resolutionType = 0;
    return true;
}

void CCTexture2D::releaseData(void* data)
{
    // The pointer must come from malloc, or be null.
    std::free(data);
}

void* CCTexture2D::keepData_length(void* data, uint32_t)
{
    return data;
}

std::string CCTexture2D::description() const
{
    return platform::stringWithFormat("<%@ = %08X | Name = %i | Dimensions = %ix%i | Coordinates = (%.2f, %.2f)>",
        ccClassName(*this), uintptr_t(this), m_name, m_width, m_height, m_maxS, m_maxT);
}

CGSize CCTexture2D::contentSize() const
{
    // m_size is in pixels and the result in points: 200 pixels at factor 2 are 100. The factor is
    // read on each call, so a change shows at once.
    float factor = CC_CONTENT_SCALE_FACTOR();
    return { m_size.width / factor, m_size.height / factor };
}

// From an image

bool CCTexture2D::initWithImage(const platform::Image& image)
{
    return initWithImage_resolutionType(image, 0);
}

bool CCTexture2D::initWithImage_resolutionType(const platform::Image& image, int32_t resolutionType)
{
    Ref<CCConfiguration> configuration = CCConfiguration::sharedConfiguration();
    uint32_t imageWidth = image.pixelWidth();
    uint32_t imageHeight = image.pixelHeight();
    uint32_t width = configuration->supportsNPOT() ? imageWidth : ccNextPOT(imageWidth);
    uint32_t height = configuration->supportsNPOT() ? imageHeight : ccNextPOT(imageHeight);
    // A negative maximum counts as 0 and refuses every image; cast directly, it would become a
    // huge limit.
    uint32_t maxSize = uint32_t(std::max(configuration->maxTextureSize(), 0));
    if (width == 0 || height == 0 || width > maxSize || height > maxSize)
        return false;

    bool hasAlpha = hasTransparency(image);
    // Read once into a local, so a change of the default during the conversion cannot mix two
    // formats.
    TexturePixelFormat format = defaultAlphaPixelFormat();
    bool premultiplied = false;
    switch (format) {
    case kTexturePixelFormat_RGBA8888:
    case kTexturePixelFormat_RGBA4444:
    case kTexturePixelFormat_RGB5A1:
        // An opaque image is marked as not premultiplied, which is equally true: multiplying by an
        // alpha of 255 changes nothing.
        premultiplied = hasAlpha;
        break;
    case kTexturePixelFormat_RGB565:
    case kTexturePixelFormat_A8:
        break;
    default:
        QV_ASSERT(false, "Invalid pixel format");
    }

    try {
        // The picture goes into the first rows and columns; the rest stays transparent black.
        std::vector<uint8_t> canvas(size_t(width) * height * 4);
        size_t rowBytes = size_t(imageWidth) * 4;
        // Copied row by row because the strides differ: an image 300 pixels wide has rows of 1200
        // bytes, while a canvas of 512 starts a row every 2048.
        for (uint32_t row = 0; row < imageHeight; ++row)
            std::memcpy(&canvas[row * size_t(width) * 4], &image.pixels()[row * rowBytes], rowBytes);
        // An opaque drawing surface composites over black, which is premultiplying too.
        if (premultiplied || format == kTexturePixelFormat_RGB565)
            ccPremultiplyRGBA8888(canvas);

        CGSize contentSize = CGSizeMake(float(imageWidth), float(imageHeight));
        bool made = false;
        if (format == kTexturePixelFormat_RGBA8888) {
            made = initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
                canvas.data(), format, width, height, contentSize);
        } else if (format == kTexturePixelFormat_A8) {
            // A8 keeps only the alpha byte of each pixel; the colours are dropped.
            std::vector<uint8_t> alpha(size_t(width) * height);
            for (size_t i = 0; i < alpha.size(); ++i)
                alpha[i] = canvas[i * 4 + 3];
            made = initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
                alpha.data(), format, width, height, contentSize);
        } else {
            // The switch above leaves three formats for this branch, so the last choice is RGB5A1.
            std::vector<uint16_t> packed = format == kTexturePixelFormat_RGB565 ? ccConvertRGBA8888ToRGB565(canvas)
                : format == kTexturePixelFormat_RGBA4444                        ? ccConvertRGBA8888ToRGBA4444(canvas)
                                                                                : ccConvertRGBA8888ToRGB5A1(canvas);
            made = initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
                packed.data(), format, width, height, contentSize);
        }
        if (!made)
            return false;
    } catch (const std::bad_alloc&) {
        // Large canvases can exhaust memory; the caller then gets false as for any other failure.
        return false;
    }
    // Must follow the upload, which clears both fields.
    m_hasPremultipliedAlpha = premultiplied;
    m_resolutionType = resolutionType;
    return true;
}

// From text

bool CCTexture2D::initWithString_dimensions_alignment_lineBreakMode_font(const std::string& string, CGSize dimensions,
    CCTextAlignment alignment, CCLineBreakMode lineBreakMode, const CCTextFont* font)
{
    QV_ASSERT(font, "Invalid font");
    uint32_t limit = uint32_t(std::max(CCConfiguration::sharedConfiguration()->maxTextureSize(), 0));
    uint32_t width = 0;
    uint32_t height = 0;
    // Each side is rounded up on its own, even where the GL supports other sizes: 100.2 x 30 gives
    // a texture of 128 x 32.
    if (!textureSide(dimensions.width, limit, &width) || !textureSide(dimensions.height, limit, &height))
        return false;
    std::vector<uint8_t> coverage;
    try {
        // One byte of coverage per pixel, starting at 0 so that pixels the font does not touch
        // stay transparent.
        coverage.assign(size_t(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    CCTextBitmap bitmap { coverage.data(), width, height, width };
    CGRect rect = CGRectMake(0, 0, dimensions.width, dimensions.height);
    if (!font->drawString_inRect_lineBreakMode_alignment(string, rect, lineBreakMode, alignment, bitmap))
        return false;
    // The unrounded dimensions are the content size, so the padding stays outside m_maxS and
    // m_maxT. They are taken as pixels, without the scale factor.
    return initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        coverage.data(), kTexturePixelFormat_A8, width, height, dimensions);
}

bool CCTexture2D::initWithString_fontName_fontSize(
    const std::string& string, const std::string& fontName, float fontSize)
{
    Ref<CCTextFont> font = CCTextFont::fontWithName_size(fontName, fontSize);
    if (!font)
        return false;
    // The texture is made just as large as the text measures. A string that measures 0 in either
    // direction makes none, because textureSide refuses it.
    return initWithString_dimensions_alignment_lineBreakMode_font(
        string, font->sizeOfString(string), CCTextAlignmentCenter, CCLineBreakModeWordWrap, font.get());
}

bool CCTexture2D::initWithString_dimensions_alignment_fontName_fontSize(const std::string& string, CGSize dimensions,
    CCTextAlignment alignment, const std::string& fontName, float fontSize)
{
    return initWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(
        string, dimensions, alignment, CCLineBreakModeWordWrap, fontName, fontSize);
}

bool CCTexture2D::initWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(const std::string& string,
    CGSize dimensions, CCTextAlignment alignment, CCLineBreakMode lineBreakMode, const std::string& fontName,
    float fontSize)
{
    // The font is needed only while drawing: the reference lasts through the call below and is not
    // kept in the texture.
    Ref<CCTextFont> font = CCTextFont::fontWithName_size(fontName, fontSize);
    if (!font)
        return false;
    return initWithString_dimensions_alignment_lineBreakMode_font(
        string, dimensions, alignment, lineBreakMode, font.get());
}

// PVR

bool CCTexture2D::initWithPVRTCData_level_bpp_hasAlpha_length_pixelFormat(
    const void* data, int32_t level, int32_t bpp, bool hasAlpha, int32_t length, TexturePixelFormat pixelFormat)
{
    Ref<CCConfiguration> configuration = CCConfiguration::sharedConfiguration();
    // `length` is the side of a square texture, not a number of bytes.
    if (length <= 0 || length > configuration->maxTextureSize() || (bpp != 2 && bpp != 4))
        return false;
    // Bytes in the level: side 64 at 4 bits is 2048. A level has at least 2 x 2 blocks of 8 bytes,
    // so side 4 gives 32 rather than 8. The product is taken in 64 bits to avoid overflow.
    GLsizei size = std::max<GLsizei>(GLsizei(int64_t(bpp) * length * length / 8), 32);
    // Without PVRTC in the GL the level is decoded here (the caller holds `size` bytes): the
    // phone's GPU samples PVRTC itself, and refusing would leave such textures undrawn.
    std::vector<uint8_t> decoded;
    // Decoding comes before deleteName, so data that cannot be decoded leaves the current texture
    // in place.
    if (!configuration->supportsPVRTC()
        && !ccDecodePVRTC(static_cast<const uint8_t*>(data), size_t(size), uint32_t(length), uint32_t(length),
            uint32_t(bpp), hasAlpha, &decoded))
        return false;
    deleteName();
    drainGLErrors();
    GLuint name = 0;
    glGenTextures(1, &name);
    m_name = name;
    m_width = m_height = uint32_t(length);
    m_shouldDeleteOpenGLTexture = true;
    glBindTexture(GL_TEXTURE_2D, m_name);
    setAntiAliasTexParameters();
    GLenum internalFormat = bpp == 4 ? (hasAlpha ? kGLCompressedRGBAPVRTC4 : kGLCompressedRGBPVRTC4)
                                     : (hasAlpha ? kGLCompressedRGBAPVRTC2 : kGLCompressedRGBPVRTC2);
    // `decoded` is filled only when the GL lacks PVRTC, so its being empty selects the compressed
    // upload.
    if (!decoded.empty()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, length, length, 0, GL_RGBA, GL_UNSIGNED_BYTE, decoded.data());
    } else {
        glCompressedTexImage2D(GL_TEXTURE_2D, level, internalFormat, length, length, 0, size, data);
    }
    if (glGetError() != GL_NO_ERROR) {
        deleteName();
        return false;
    }
    m_size = CGSizeMake(float(length), float(length));
    m_maxS = m_maxT = 1;
    m_hasPremultipliedAlpha = PVRImagesHavePremultipliedAlpha();
    // The PVRTC format is recorded even when decoded pixels were uploaded, so
    // bitsPerPixelForFormat then describes the source and not the memory in use.
    m_format = pixelFormat;
    return true;
}

bool CCTexture2D::initWithPVRFile(const std::string& path)
{
    int resolutionType = 0;
    // The lookup also reports which resolution variant it found, and that travels with the texture
    // as its resolution type.
    std::string fullPath = CCFileUtils::fullPathFromRelativePath_resolutionType(path, &resolutionType);
    if (fullPath.empty())
        return false;
    return initWithPVRFileAtPath_resolutionType(fullPath, resolutionType);
}

bool CCTexture2D::initWithPVRFile_format(const std::string& path, const std::string& format)
{
    int resolutionType = 0;
    std::string fullPath = CCFileUtils::fullPathFromRelativePath_resolutionType(path, &resolutionType);
    if (fullPath.empty())
        return false;
    // The loader lives only until this function returns; takePVR moves its GL name into this
    // texture first.
    Ref<CCTexturePVR> pvr = makeRef<CCTexturePVR>();
    if (!pvr->initWithContentsOfFile_format(fullPath, format))
        return false;
    takePVR(*pvr, resolutionType);
    return true;
}

bool CCTexture2D::initWithPVRFileAtPath_resolutionType(const std::string& fullPath, int32_t resolutionType)
{
    Ref<CCTexturePVR> pvr = CCTexturePVR::pvrTextureWithContentsOfFile(fullPath);
    if (!pvr)
        return false;
    takePVR(*pvr, resolutionType);
    return true;
}

void CCTexture2D::takePVR(CCTexturePVR& pvr, int32_t resolutionType)
{
    deleteName();
    // Tells the loader to keep the GL name when it goes away, since from here on this texture owns
    // and deletes it.
    pvr.setRetainName(true);
    m_name = pvr.name();
    m_width = pvr.width();
    m_height = pvr.height();
    m_size = CGSizeMake(float(m_width), float(m_height));
    m_maxS = m_maxT = 1;
    m_hasPremultipliedAlpha = PVRImagesHavePremultipliedAlpha();
    m_format = pvr.format();
    m_shouldDeleteOpenGLTexture = true;
    // Comes after the name and the sides are set, because setTexParameters uses both.
    setAntiAliasTexParameters();
    m_resolutionType = resolutionType;
}

void CCTexture2D::PVRImagesHavePremultipliedAlpha(bool flag)
{
    s_PVRHaveAlphaPremultiplied = flag;
}

bool CCTexture2D::PVRImagesHavePremultipliedAlpha()
{
    return s_PVRHaveAlphaPremultiplied;
}

// Drawing

void CCTexture2D::drawQuad(const float vertices[8]) const
{
    // The corners are expected as bottom left, bottom right, top left, top right. The first image
    // row is at t = 0, so the bottom corners get m_maxT and the picture stands upright.
    const GLfloat coordinates[] = { 0, m_maxT, m_maxS, m_maxT, 0, 0, m_maxS, 0 };
    glBindTexture(GL_TEXTURE_2D, m_name);
    // With the colour array off the quad takes the current GL colour. The vertex and texture
    // coordinate arrays must already be on.
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glEnableClientState(GL_COLOR_ARRAY);
}

void CCTexture2D::drawAtPoint(CGPoint point) const
{
    // Gives back the content size without the padding: 256 x 0.78125 is 200 pixels.
    float width = float(m_width) * m_maxS;
    float height = float(m_height) * m_maxT;
    const float vertices[]
        = { point.x, point.y, point.x + width, point.y, point.x, point.y + height, point.x + width, point.y + height };
    drawQuad(vertices);
}

void CCTexture2D::drawInRect(CGRect rect) const
{
    float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    // The picture is stretched to the rectangle, whatever its own proportions.
    const float vertices[] = { x, y, x + w, y, x, y + h, x + w, y + h };
    drawQuad(vertices);
}

// GL filter parameters

void CCTexture2D::setTexParameters(const ccTexParams& params)
{
    // OpenGL ES 1.1 hardware with limited support for other sizes cannot repeat them, so wrapping
    // needs both sides to be powers of two.
    QV_ASSERT((isPowerOfTwo(m_width) && isPowerOfTwo(m_height))
            || (params.wrapS == GL_CLAMP_TO_EDGE && params.wrapT == GL_CLAMP_TO_EDGE),
        "GL_CLAMP_TO_EDGE should be used in NPOT textures");
    // Filter and wrap settings belong to the bound texture, so it is bound first, and it stays
    // bound afterwards.
    glBindTexture(GL_TEXTURE_2D, m_name);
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

void CCTexture2D::generateMipmap()
{
    QV_ASSERT(isPowerOfTwo(m_width) && isPowerOfTwo(m_height), "Mimpap texture only works in POT textures");
    using GenerateMipmap = void (*)(GLenum);
    // Looked up once, on the first call, and kept for the whole process. Where the function is
    // absent, the call only binds the texture.
    static auto generate = reinterpret_cast<GenerateMipmap>(platform::glProcAddress("glGenerateMipmapOES"));
    // The filters are left alone: the mipmaps are used only after setTexParameters is given a
    // mipmap minification filter.
    glBindTexture(GL_TEXTURE_2D, m_name);
    if (generate)
        generate(GL_TEXTURE_2D);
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

uint32_t CCTexture2D::bitsPerPixelForFormat() const
{
    return bitsPerPixelForFormat(m_format);
}

uint32_t CCTexture2D::bitsPerPixelForFormat(TexturePixelFormat format)
{
    switch (format) {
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
        // Reached by a format with no known size; where the assertion lets execution go on, the
        // result is 0.
        QV_ASSERT(false, "bitsPerPixelForFormat: %ld, unrecognised pixel format", long(format));
        return 0;
    }
}

void CCTexture2D::initWithForeignName(
    uint32_t name, TexturePixelFormat format, uint32_t pixelsWide, uint32_t pixelsHigh, bool premultipliedAlpha)
{
    // Must come before the ownership flag is cleared below, or a texture this object made itself
    // would be forgotten without being deleted.
    deleteName();
    m_name = name;
    m_width = pixelsWide;
    m_height = pixelsHigh;
    m_size = CGSizeMake(float(pixelsWide), float(pixelsHigh));
    m_format = format;
    // A foreign texture counts as filled completely, with no padding. Its filters stay as its
    // owner set them.
    m_maxS = 1.0f;
    m_maxT = 1.0f;
    m_hasPremultipliedAlpha = premultipliedAlpha;
    m_shouldDeleteOpenGLTexture = false;
    m_resolutionType = 0;
}
