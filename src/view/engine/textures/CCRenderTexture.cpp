/*
 * Redirects GL drawing into a texture and reads the result back as pixels, an image or a file.
 * Creation makes an empty texture, attaches it to a framebuffer and wraps it in a flipped child
 * sprite. begin saves the GL state it changes in members and end puts it back from them, so the
 * two must be paired, and a second begin before end would overwrite the saved values. Reading back
 * runs through the same pair, with glReadPixels between them, and saving adds a path check and
 * encoding on top.
 */
#include "view/engine/textures/CCRenderTexture.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/graphics/Image.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/support/CCGLHelpers.h"
#include "view/engine/support/ccMacros.h"

#include <filesystem>
#include <vector>

namespace {

constexpr const char* kRenderTextureErrorDomain = "Render Texture";

platform::Error renderTextureError(const std::string& reason)
{
    return platform::Error(
        kRenderTextureErrorDomain, 1, platform::Value::dictionary({ { "NSLocalizedDescription", reason } }));
}

int32_t currentFramebufferBinding()
{
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &binding);
    return binding;
}

} // namespace

// Creation

CCRenderTexture::~CCRenderTexture()
{
    // Covers nodes whose creation failed before a framebuffer was made. The texture is not deleted
    // here, since it belongs to the sprite's reference.
    if (m_fbo && platform::glFramebufferFunctions().hasTextureTargets())
        platform::glFramebufferFunctions().deleteFramebuffers(1, &m_fbo);
}

Ref<CCRenderTexture> CCRenderTexture::renderTextureWithWidth_height(int32_t width, int32_t height)
{
    return renderTextureWithWidth_height_pixelFormat(width, height, kTexturePixelFormat_RGBA8888);
}

Ref<CCRenderTexture> CCRenderTexture::renderTextureWithWidth_height_pixelFormat(
    int32_t width, int32_t height, TexturePixelFormat format)
{
    Ref<CCRenderTexture> node = makeRef<CCRenderTexture>();
    if (!node->initWithWidth_height_pixelFormat(width, height, format))
        return {};
    return node;
}

bool CCRenderTexture::initWithWidth_height(int32_t width, int32_t height)
{
    return initWithWidth_height_pixelFormat(width, height, kTexturePixelFormat_RGBA8888);
}

bool CCRenderTexture::initWithWidth_height_pixelFormat(int32_t width, int32_t height, TexturePixelFormat format)
{
    // Refused before any GL call, so a failed creation leaves nothing to undo at this point.
    if (format == kTexturePixelFormat_A8) {
        LLOG_ERROR(LogGroup::RenderTexture, "only RGB and RGBA formats are valid for a render texture");
        return false;
    }
    const platform::GLFramebufferFunctions& fbo = platform::glFramebufferFunctions();
    if (!fbo.hasTextureTargets() || width <= 0 || height <= 0) {
        LLOG_ERROR(LogGroup::RenderTexture, "Render Texture: no framebuffer objects or an empty size");
        return false;
    }
    m_pixelFormat = format;
    // Taken before the new framebuffer is bound, so that both the failure path and the normal end
    // can bind the previous one again.
    m_oldFBO = currentFramebufferBinding();
    float scale = CC_CONTENT_SCALE_FACTOR();
    // Points become pixels here, then the sides are rounded up for the texture: 100 x 50 points at
    // scale 2 are 200 x 100 pixels in a 256 x 128 texture. The content size passed on stays 200 x
    // 100.
    auto w = uint32_t(float(width) * scale);
    auto h = uint32_t(float(height) * scale);
    uint32_t potWide = ccNextPOT(w);
    uint32_t potHigh = ccNextPOT(h);
    // Four bytes a pixel is the largest format the upload accepts, so the buffer is long enough
    // for the 16-bit ones too. Zeros make the new texture start transparent instead of undefined.
    std::vector<uint8_t> zeros(size_t(potWide) * potHigh * 4, 0);
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    if (!texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
            zeros.data(), format, potWide, potHigh, CGSizeMake(float(w), float(h)))) {
        LLOG_ERROR(LogGroup::RenderTexture, "Render Texture: the texture could not be made");
        return false;
    }

    fbo.genFramebuffers(1, &m_fbo);
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, m_fbo);
    fbo.framebufferTexture2D(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture->name(), 0);
    if (fbo.checkFramebufferStatus(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
        LLOG_ERROR(LogGroup::RenderTexture, "Render Texture: Could not attach texture to framebuffer");
        // m_fbo keeps the generated name on this path, and the destructor deletes it when the node
        // is dropped.
        fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(m_oldFBO));
        return false;
    }
    texture->setAliasTexParameters();

    // A plain pointer: it stays valid only while something else, normally the sprite made on the
    // next line, holds the texture.
    m_texture = texture.get();
    m_sprite = CCSprite::spriteWithTexture(texture);
    m_sprite->setScaleY(-1); // framebuffer rows run bottom-up
    addChild(m_sprite);
    // The colours in the framebuffer are already multiplied by their alpha, so the source factor
    // is GL_ONE; GL_SRC_ALPHA would multiply a second time and darken soft edges.
    m_sprite->setBlendFunc({ GL_ONE, GL_ONE_MINUS_SRC_ALPHA });
    fbo.bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(m_oldFBO));
    return true;
}

// Drawing into the texture

CGSize CCRenderTexture::displaySizeInPixels() const
{
    if (CCDirector* director = CCDirector::currentDirector()) {
        // A director may exist before it has a size, and a zero size would turn the ratios in
        // begin into divisions by zero.
        CGSize size = director->displaySizeInPixels();
        if (size.width > 0 && size.height > 0)
            return size;
    }
    // Without a director (tools, tests) the frame is the current viewport.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return CGSizeMake(float(viewport[2]), float(viewport[3]));
}

void CCRenderTexture::begin()
{
    // A frame redrawn only in part has the scissor on: the texture is drawn whole.
    m_scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    // Saves the modelview matrix, which must be the current matrix mode when begin is called; end
    // pops it in the same mode.
    glPushMatrix();
    CGSize t = m_texture->contentSizeInPixels();
    m_displaySize = displaySizeInPixels();
    glGetIntegerv(GL_VIEWPORT, m_oldViewport);
    // In the middle of a frame going into a window the director's projection is turned for
    // the window: the texture holds the picture as the GL view would.
    CCDirector* director = CCDirector::currentDirector();
    // Remembered in a member because end must pop the projection exactly when begin pushed it,
    // even if the director's turn has changed in between.
    m_undoneTurn = director ? director->framebufferTurn() : 0;
    if (m_undoneTurn != 0) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        ccTurnProjectionInClipSpace(-m_undoneTurn);
        glMatrixMode(GL_MODELVIEW);
    }
    // For a display 960 pixels wide and a texture 480 wide, rw is 2 and the range below is -0.5 to
    // 0.5. That doubles the drawing in clip space, and the half-sized viewport brings it back to
    // one pixel per pixel.
    float rw = m_displaySize.width / t.width;
    float rh = m_displaySize.height / t.height;
    // Maps the screen's coordinates onto the texture, pixel for pixel.
    glOrthof(-1.0f / rw, 1.0f / rw, -1.0f / rh, 1.0f / rh, -1, 1);
    glViewport(0, 0, GLsizei(t.width), GLsizei(t.height));
    // Read again on each begin, since the framebuffer bound now may differ from the one bound at
    // creation.
    m_oldFBO = currentFramebufferBinding();
    platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, m_fbo);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

void CCRenderTexture::beginWithClear_g_b_a(float r, float g, float b, float a)
{
    // begin comes first: the clear must hit the texture's framebuffer, and with the scissor off,
    // because glClear obeys the scissor though not the viewport.
    begin();
    GLfloat previous[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear colour is global GL state, so the caller's own value is put back.
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

void CCRenderTexture::end()
{
    platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, GLuint(m_oldFBO));
    if (m_scissorWasOn)
        glEnable(GL_SCISSOR_TEST);
    // Whatever shows the texture shows another picture.
    CCNode::noteSceneDrawingChanged();
    // The modelview matrix goes first, while its mode is still current; the projection is popped
    // only if begin pushed it.
    glPopMatrix();
    if (m_undoneTurn != 0) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        m_undoneTurn = 0;
        // A frame going into a turned window: its framebuffer has the window's shape, not the
        // display's (960 x 640 for a 640 x 960 display), so the viewport it had comes back.
        glViewport(m_oldViewport[0], m_oldViewport[1], m_oldViewport[2], m_oldViewport[3]);
        return;
    }
    glViewport(0, 0, GLsizei(m_displaySize.width), GLsizei(m_displaySize.height));
}

void CCRenderTexture::clear_g_b_a(float r, float g, float b, float a)
{
    // An empty begin and end pair is enough, as the clearing happens inside begin.
    beginWithClear_g_b_a(r, g, b, a);
    end();
}

// Reading back

platform::Expected<std::vector<uint8_t>> CCRenderTexture::readUprightPixels()
{
    if (m_pixelFormat != kTexturePixelFormat_RGBA8888)
        return renderTextureError("only RGBA8888 can be saved as image");
    CGSize size = m_texture->contentSizeInPixels();
    auto tx = size_t(size.width);
    auto ty = size_t(size.height);
    std::vector<uint8_t> bottomUp(tx * ty * 4);
    // begin binds the framebuffer without clearing it, so the picture is intact for glReadPixels.
    // Only the content area is read, not the padding up to the texture's full size.
    begin();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(tx), GLsizei(ty), GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    end();
    std::vector<uint8_t> upright(bottomUp.size());
    size_t row = tx * 4;
    // GL returns the bottom row first, so rows are copied in reverse: with 4 rows, output row 0
    // comes from row 3.
    for (size_t y = 0; y < ty; ++y)
        std::copy_n(&bottomUp[(ty - 1 - y) * row], row, &upright[y * row]);
    return upright;
}

Ref<platform::Image> CCRenderTexture::getUIImageFromBuffer()
{
    platform::Expected<std::vector<uint8_t>> pixels = readUprightPixels();
    if (!pixels) {
        LLOG_ERROR(LogGroup::RenderTexture, "%@", pixels.error().localizedDescription());
        return {};
    }
    // The framebuffer holds premultiplied colours; images keep them straight.
    std::vector<uint8_t>& rgba = *pixels;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        uint8_t alpha = rgba[i + 3];
        // Alpha 0 would divide by zero and alpha 255 changes nothing.
        if (alpha == 0 || alpha == 255)
            continue;
        // Divides by alpha with rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128. Additive
        // drawing can leave a colour above its alpha, such as 200 at alpha 100, which comes to 510
        // and is held at 255.
        for (size_t c = 0; c < 3; ++c)
            rgba[i + c] = uint8_t(std::min(255u, (rgba[i + c] * 255u + alpha / 2) / alpha));
    }
    CGSize size = m_texture->contentSizeInPixels();
    return makeRef<platform::Image>(uint32_t(size.width), uint32_t(size.height), std::move(rgba));
}

platform::Expected<std::vector<uint8_t>> CCRenderTexture::getUIImageAsDataFromBuffer(CCRenderTextureImageFormat format)
{
    // Raw data keeps the premultiplied colours of the framebuffer; PNG and JPG pass through
    // getUIImageFromBuffer and get straight ones.
    if (format == kCCImageFormatRawData)
        return readUprightPixels();
    Ref<platform::Image> image = getUIImageFromBuffer();
    if (!image)
        return renderTextureError("only RGBA8888 can be saved as image");
    return format == kCCImageFormatPNG ? image->pngData() : image->jpegData(1.0f);
}

std::string CCRenderTexture::savePathForName(const std::string& name)
{
    std::filesystem::path relative(name);
    if (name.empty() || relative.is_absolute())
        return {};
    // Any ".." component is refused, even in a path such as "a/../b" that would stay inside; a
    // name that merely contains two dots, such as "a..png", passes.
    for (const auto& part : relative) {
        if (part == "..")
            return {};
    }
    return platform::Paths::join(platform::Paths::documentsDirectory(), name);
}

platform::Expected<void> CCRenderTexture::saveBuffer(const std::string& name)
{
    return saveBuffer_format(name, kCCImageFormatJPG);
}

platform::Expected<void> CCRenderTexture::saveBuffer_format(const std::string& name, CCRenderTextureImageFormat format)
{
    // The name is checked before the pixels are read, so a refused one costs no GL work.
    std::string path = savePathForName(name);
    if (path.empty())
        return renderTextureError("a render texture saves only inside the data root: " + name);
    platform::Expected<std::vector<uint8_t>> data = getUIImageAsDataFromBuffer(format);
    if (!data)
        return data.error();
    // `name` may contain folders, as in "shots/a.png", and these must exist before the file is
    // written.
    if (auto made = platform::createDirectories(std::filesystem::path(path).parent_path()); !made)
        return made.error();
    return platform::writeFileAtomically(path, *data);
}

// Drawing primitives

void ccDrawPoly(const CGPoint* points, uint32_t count, bool closed)
{
    // With the texture and the colour array off, GL uses the current colour for every vertex. The
    // vertex array must already be on, and the states turned off here are turned on again at the
    // end, whatever they were before.
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    float scale = CC_CONTENT_SCALE_FACTOR();
    std::vector<GLfloat> vertices;
    vertices.reserve(size_t(count) * 2);
    for (uint32_t i = 0; i < count; ++i) {
        vertices.push_back(points[i].x * scale);
        vertices.push_back(points[i].y * scale);
    }
    // glDrawArrays reads client memory before it returns, so a local vector is enough.
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glDrawArrays(closed ? GL_LINE_LOOP : GL_LINE_STRIP, 0, GLsizei(count));
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

void drawFilledRect(CGPoint from, CGPoint to)
{
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // The corners run round the edge, so the fan's two triangles share the diagonal from `from` to
    // `to` and fill the rectangle.
    const GLfloat vertices[] = { from.x, from.y, from.x, to.y, to.x, to.y, to.x, from.y };
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}
