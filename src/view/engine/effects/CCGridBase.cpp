#include "view/engine/effects/CCGridBase.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/effects/CCGrabber.h"
#include "view/engine/nodes/CCCamera.h"
#include "view/engine/nodes/CCNode.h"
#include "view/engine/support/CCGLHelpers.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/engine/textures/CCTexturePixels.h"

#include <vector>

namespace {

[[noreturn]] void gridAbstractOperation()
{
    throw platform::NamedException("GridBase", "Abstract class needs implementation");
}

} // namespace

// Creation

CCGridBase::~CCGridBase()
{
    if (m_active)
        setActive(false);
}

bool CCGridBase::initWithSize_texture_flippedTexture(ccGridSize size, const Ref<CCTexture2D>& texture, bool flipped)
{
    if (!texture || size.x < 1 || size.y < 1) {
        LLOG_ERROR(LogGroup::Grid, "Grid: no texture or an empty grid of %dx%d", size.x, size.y);
        return false;
    }
    if (!meshFitsIndices(size)) {
        LLOG_ERROR(LogGroup::Grid, "Grid: %dx%d cells are too many for 16-bit indices", size.x, size.y);
        return false;
    }
    m_active = false;
    m_reuseGrid = 0;
    m_gridSize = size;
    m_texture = texture;
    m_isTextureFlipped = flipped;
    CGSize content = texture->contentSizeInPixels();
    m_step = CGPointMake(content.width / float(size.x), content.height / float(size.y));
    m_grabber = makeRef<CCGrabber>();
    // The driver may refuse to render into some textures; the node then goes without its grid.
    if (platform::Expected<void> grabbed = m_grabber->grab(*texture); !grabbed) {
        LLOG_ERROR(LogGroup::Grid, "Grid: %s (texture %ux%u)", grabbed.error().description().c_str(),
            texture->pixelsWide(), texture->pixelsHigh());
        m_grabber = nullptr;
        return false;
    }
    calculateVertexPoints();
    return true;
}

bool CCGridBase::initWithSize(ccGridSize size)
{
    CCDirector* director = CCDirector::currentDirector();
    CGSize window = director ? director->winSizeInPixels() : CGSizeZero;
    if (window.width < 1 || window.height < 1) {
        LLOG_ERROR(LogGroup::Grid, "Grid: no window to size the grid texture by");
        return false;
    }
    uint32_t wide = ccNextPOT(uint32_t(window.width));
    uint32_t high = ccNextPOT(uint32_t(window.height));
    EAGLView* view = director->openGLView();
    TexturePixelFormat format = view && view->pixelFormat() == kEAGLColorFormat565 ? kTexturePixelFormat_RGB565
                                                                                   : kTexturePixelFormat_RGBA8888;
    std::vector<uint8_t> zeros(size_t(wide) * high * 4, 0);
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    if (!texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(zeros.data(), format, wide, high, window))
        return false;
    return initWithSize_texture_flippedTexture(size, texture, false);
}

std::string CCGridBase::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | Dimensions = %ix%i>", ccClassName(*this), uintptr_t(this), m_gridSize.x, m_gridSize.y);
}

// Properties

void CCGridBase::setActive(bool active)
{
    CCNode::noteSceneDrawingChanged();
    m_active = active;
    if (active)
        return;
    // Undoes the grid's projection changes.
    if (CCDirector* director = CCDirector::currentDirector())
        director->setProjection(director->projection());
}

void CCGridBase::setIsTextureFlipped(bool flipped)
{
    if (m_isTextureFlipped == flipped)
        return;
    m_isTextureFlipped = flipped;
    calculateVertexPoints();
}

// The visit protocol

void CCGridBase::beforeDraw()
{
    // A grid's picture moves every frame it is drawn: the next frame is drawn whole too.
    CCNode::noteSceneDrawingChanged();
    set2DProjection();
    m_grabber->beforeRender(m_texture.get());
}

void CCGridBase::afterDraw(CCNode& target)
{
    m_grabber->afterRender(m_texture.get());
    set3DProjection();
    // Onto a window's framebuffer the grid goes turned as the rest of the frame.
    if (CCDirector* director = CCDirector::currentDirector())
        director->applyFramebufferTurn();
    applyLandscape();
    CCCamera* camera = target.camera();
    if (camera->dirty()) {
        CGPoint anchor = target.anchorPointInPixels();
        glTranslatef(anchor.x, anchor.y, 0);
        camera->locate();
        glTranslatef(-anchor.x, -anchor.y, 0);
    }
    // The mesh lies deeper under the perspective than the 2D drawing before it; it is
    // drawn over that drawing, as the node would have been, and occludes only itself.
    if (glIsEnabled(GL_DEPTH_TEST))
        glClear(GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, m_texture->name());
    blit();
    // The grid's perspective must not outlive its own drawing: under the 2D projection
    // everything drawn after it (this frame and the next) would fall outside the view.
    if (CCDirector* director = CCDirector::currentDirector())
        director->setProjection(director->projection());
}

void CCGridBase::abandonDraw()
{
    m_grabber->afterRender(m_texture.get());
    if (CCDirector* director = CCDirector::currentDirector())
        director->setProjection(director->projection());
}

void CCGridBase::set2DProjection()
{
    CCDirector* director = CCDirector::currentDirector();
    CGSize size = director ? director->winSizeInPixels() : m_texture->contentSizeInPixels();
    glLoadIdentity();
    glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, size.width, 0, size.height, -1024, 1024);
    glMatrixMode(GL_MODELVIEW);
}

void CCGridBase::set3DProjection()
{
    CCDirector* director = CCDirector::currentDirector();
    CGSize size = director ? director->displaySizeInPixels() : m_texture->contentSizeInPixels();
    float zEye = director ? director->getZEye() : size.height / 1.1566f;
    glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, size.width / size.height, 0.5f, 1500.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(size.width / 2, size.height / 2, zEye, size.width / 2, size.height / 2, 0, 0, 1, 0);
}

void CCGridBase::applyLandscape()
{
    // The grid's texture holds the screen as drawn: the same turn as the director's.
    if (auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector()))
        director->applyOrientation();
}

// The mesh

void CCGridBase::blit()
{
    gridAbstractOperation();
}

void CCGridBase::reuse()
{
    gridAbstractOperation();
}

void CCGridBase::calculateVertexPoints()
{
    gridAbstractOperation();
}
