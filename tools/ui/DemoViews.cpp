/*
 * Draws the demonstration's content: a centred label, a card with shadow, gradient and outlined
 * title, a mirrored picture, and a GL scene with a turning square. The views draw into the current
 * graphics context and give up quietly when there is none, and a changed text asks for a redraw.
 * The scene instead issues GLES 1 calls, with its angle taken from the time last set on it.
 */
#include "DemoViews.h"

#include "platform/gl/GL.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Images.h"

#include <cmath>
#include <numbers>

using namespace platform;

// The property string is the key a layout's "properties" must use for this class.
QV_DEFINE_CLASS(DemoLabel, View, builder)
{
    builder.property("text", &DemoLabel::text, &DemoLabel::setText);
}

QV_DEFINE_CLASS(DemoCard, View, builder)
{
    builder.property("title", &DemoCard::title, &DemoCard::setTitle);
}

QV_DEFINE_CLASS(DemoPicture, View, builder)
{
}

// Has to run before a layout that names these classes is loaded. DemoScene is not a view and is
// not among them.
void registerDemoViews()
{
    registerClasses<DemoLabel, DemoCard, DemoPicture>();
}

void DemoLabel::setText(std::string text)
{
    m_text = std::move(text);
    // Setting the member alone would leave the old text on screen, as drawRect runs only when a
    // redraw is due.
    setNeedsDisplay();
}

void DemoLabel::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    Ref<Font> font = Font::fontWithName_size("Helvetica-Bold", 16);
    if (!context || !font)
        return;
    context->setFillColor(whiteColor());
    context->drawText(m_text, *font, bounds(), TextAlignment::Center);
}

void DemoCard::setTitle(std::string title)
{
    m_title = std::move(title);
    setNeedsDisplay();
}

void DemoCard::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    // Leaves 8 points free on each side, where the shadow can show: bounds of 200 by 100 give a
    // card of 184 by 84.
    Rect card = Rect::make(8, 8, bounds().size.width - 16, bounds().size.height - 16);
    // The card's shape casts a soft shadow, then holds a gradient.
    context->saveGState();
    // Set inside a saved state, so the shadow applies to this fill and not to the gradient or the
    // title.
    context->setShadowWithColor({ 3, 4 }, 6, colorWithWhite_alpha(0, 0.6f));
    context->setFillColor(whiteColor());
    context->addRoundedRect(card, 12);
    context->fillPath();
    context->restoreGState();
    context->saveGState();
    context->addRoundedRect(card, 12);
    // The gradient has no shape of its own, so the rounded rect clips it. The restore below lifts
    // the clip again before the title is drawn.
    context->clip();
    auto gradient = Gradient::gradientWithColors({ colorWithRGBA(0xffd25aff), colorWithRGBA(0xe0603aff) });
    // Both points share the same x, so the colours change only along the card's height.
    context->drawLinearGradient(*gradient, card.origin, { card.origin.x, card.maxY() }, 0);
    context->restoreGState();
    // Outlined title.
    if (Ref<Font> font = Font::fontWithName_size("Helvetica-Bold", 22)) {
        context->setTextDrawingMode(TextDrawingMode::FillStroke);
        context->setLineWidth(3);
        context->setStrokeColor(colorWithRGBA(0x5a2a10ff));
        context->setFillColor(whiteColor());
        context->drawText(
            m_title, *font, Rect::make(card.origin.x, card.origin.y + 12, card.size.width, 30), TextAlignment::Center);
    }
}

void DemoPicture::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    // An image made in an image context, drawn mirrored: a sun in the left corner
    // becomes one in the right.
    beginImageContextWithOptions({ 32, 32 }, false, 0);
    // Between begin and end the current context is the image's, which is why the view's own was
    // fetched beforehand and is used again for the final draw.
    GraphicsContext* painter = currentGraphicsContext();
    painter->setFillColor(colorWithRGBA(0x8fd3ffff));
    painter->fillRect(Rect::make(0, 0, 32, 32));
    painter->setFillColor(yellowColor());
    painter->fillEllipseInRect(Rect::make(2, 2, 12, 12));
    // The image has to be taken before the context ends. The sun spans x 2 to 14 of 32, so
    // mirrored it spans 18 to 30.
    Ref<Image> picture = imageFromCurrentImageContext();
    endImageContext();
    if (picture)
        context->drawImage(bounds(), *Images::mirroredImage(*picture));
}

void DemoScene::drawSceneInViewport(GLSceneView&, int32_t, int32_t, int32_t width, int32_t height)
{
    glClearColor(0.25f, 0.55f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one viewport pixel with the origin at the bottom left, so the square keeps its
    // size of 120 units whatever the viewport.
    glOrthof(0, float(width), 0, float(height), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(float(width) / 2, float(height) / 2, 0);
    // A quarter turn a second: at 5 s, 450 degrees wrap to 90. Wrapping in double before the cast
    // keeps the angle exact on long runs. Since the translation comes first, the square turns
    // about the viewport's centre.
    glRotatef(float(std::fmod(m_time * 90, 360.0)), 0, 0, 1);
    // Corners run in the zigzag order a triangle strip needs. GL reads this array at glDrawArrays,
    // so it must live until then.
    const GLfloat square[] = { -60, -60, 60, -60, -60, 60, 60, 60 };
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, square);
    glColor4f(0.9f, 0.85f, 0.4f, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
