// LFrame's content steps: the text styles' fonts and text primitives, the image (sizing,
// scaling, justification, tiling, masks, orientation), the image-shaped highlight and the
// text (emboss, outline, face).

#include "view/uilib/LFrame.h"

#include "platform/ui/Label.h"
#include "view/uilib/LFrameTextStyle.h"

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace platform;

// ---- fonts

Ref<ZFont> LFrame::fontForStyle_withSize(LFrameTextStyle style, float size)
{
    // The fallback rule is applied before the row is read. The name is then tried as a renderer
    // font, next as a platform font wrapped in a ZFont, and last comes the system face.
    LFrameTextStyles::applyFallbackRuleOnce();
    LFrameTextStyleRow row = LFrameTextStyles::row(style);
    if (Ref<ZFont> font = ZFont::fontWithName_pointSize(row.fontName, size))
        return font;
    if (Ref<ZFont> font = ZFont::fontWithUIFont(Font::fontWithName_size(row.fontName, size)))
        return font;
    // A name no font answers to: the system face, so text still shows.
    return ZFont::fontWithUIFont(Label::systemFontOfSize(size > 0 && std::isfinite(size) ? size : 12));
}

Ref<ZFont> LFrame::fontForStyle(LFrameTextStyle style)
{
    return fontForStyle_withSize(style, LFrameTextStyles::row(style).size);
}

Ref<ZFont> LFrame::getFont() const
{
    // A textSize of zero or less means the style's own size.
    return fontForStyle_withSize(textStyle, textSize > 0 ? textSize : LFrameTextStyles::row(textStyle).size);
}

namespace {

// Under the fallback, the platform font of the renderer font's family at its size.
Ref<Font> drawingFontFor(const ZFont& font)
{
    // Measuring and drawing both come through here, so a text is drawn in the same font it was
    // measured with. If the family has no platform font, the renderer font's own one is used.
    if (LFrameTextStyles::systemFontFallback())
        if (Ref<Font> platformFont = Font::fontWithName_size(font.familyName(), font.pointSize()))
            return platformFont;
    return font.font();
}

} // namespace

Size LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
    const std::string& text, const ZFont& font, Size size, LineBreakMode mode)
{
    // Empty text measures as zero without asking the text engine.
    if (text.empty())
        return {};
    return TextEngine::sizeOfText(text, *drawingFontFor(font), size, mode);
}

Size LFrame::drawText_inRect_withZFont_lineBreakMode_alignment(GraphicsContext& context, const std::string& text,
    const Rect& rect, const ZFont& font, LineBreakMode mode, TextAlignment alignment)
{
    // Draws nothing and reports a zero size, matching the measuring method.
    if (text.empty())
        return {};
    return context.drawText(text, *drawingFontFor(font), rect, alignment, mode);
}

// ---- text

void LFrame::drawTextInContext_inRect(GraphicsContext& context, const Rect& r)
{
    if (m_text.empty())
        return;
    Ref<ZFont> font = getFont();
    LFrameTextStyleRow row = LFrameTextStyles::row(textStyle);
    // Left is tested first and wins if both flags are set; with neither flag the text is centred.
    TextAlignment alignment = (textJustification & LFrameJustificationLeft) ? TextAlignment::Left
        : (textJustification & LFrameJustificationRight)                    ? TextAlignment::Right
                                                                            : TextAlignment::Center;
    // The margin counts on both sides, the inset on the left only. For a width of 100, a margin of
    // 5 and an inset of 10, the text starts 15 in and is 80 wide, which leaves 5 on the right.
    float x = r.origin.x + float(textHorizontalMargin + textHorizontalInset);
    float width = r.size.width - float(2 * textHorizontalMargin + textHorizontalInset);
    if (width <= 0)
        return;
    Size measured = sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        m_text, *font, { width, r.size.height }, LineBreakMode::TailTruncation);
    // The height is the smallest of the measured text, the room left after margins and inset, and
    // the line limit. With a leading of 20 and textMaxLines at 2 it is at most 40; a limit below 1
    // means no line limit.
    float height = std::min(measured.height, r.size.height - float(2 * textVerticalMargin + textVerticalInset));
    if (textMaxLines >= 1)
        height = std::min(height, font->leading() * float(textMaxLines));
    if (height <= 0)
        return;
    // Top is tested before bottom, and centre is the rest. The inset is added in each case, so a
    // negative one lifts the text.
    float y;
    if (textJustification & LFrameJustificationTop)
        y = r.origin.y + float(textVerticalInset);
    else if (textJustification & LFrameJustificationBottom)
        y = r.size.height - height + float(textVerticalInset);
    else
        y = r.size.height / 2 - height / 2 + float(textVerticalInset);
    Rect textRect = Rect::make(x, y, width, height);
    // The layers are painted from back to front: emboss, outline, face. Each has its own saved
    // state, so the emboss shift and the outline's stroke mode do not reach the next one.
    if (textEmbossColor) {
        context.saveGState();
        context.setTextDrawingMode(TextDrawingMode::Fill);
        context.setFillColor(*textEmbossColor);
        context.translateCTM(textEmbossOffset.x, textEmbossOffset.y);
        drawText_inRect_withZFont_lineBreakMode_alignment(
            context, m_text, textRect, *font, LineBreakMode::TailTruncation, alignment);
        context.restoreGState();
    }
    // Fill and stroke share one colour, which gives slightly fatter letters. The face painted over
    // them leaves the outer half of the stroke visible as a rim.
    if (row.outlined) {
        Color outline = textOutlineColor.value_or(Color { 0, 0, 0, 1 });
        context.saveGState();
        context.setTextDrawingMode(TextDrawingMode::FillStroke);
        context.setLineWidth(row.outlineWidth);
        context.setFillColor(outline);
        context.setStrokeColor(outline);
        drawText_inRect_withZFont_lineBreakMode_alignment(
            context, m_text, textRect, *font, LineBreakMode::TailTruncation, alignment);
        context.restoreGState();
    }
    context.saveGState();
    context.setTextDrawingMode(TextDrawingMode::Fill);
    // Callers always give a colour; black keeps a forgotten one readable.
    context.setFillColor(textColor.value_or(Color { 0, 0, 0, 1 }));
    drawText_inRect_withZFont_lineBreakMode_alignment(
        context, m_text, textRect, *font, LineBreakMode::TailTruncation, alignment);
    context.restoreGState();
}

// ---- image

Rect LFrame::placeImage(Size size, const Rect& a) const
{
    // Left wins over right, and with neither flag the spare width is split evenly. An image wider
    // than the area has negative spare width: 40 in 30 starts 5 to the left and spills equally on
    // both sides.
    float x;
    if (imageJustification & LFrameJustificationLeft)
        x = a.origin.x;
    else if (imageJustification & LFrameJustificationRight)
        x = a.size.width - a.origin.x - size.width;
    else
        x = a.origin.x + (a.size.width - size.width) / 2;
    x += imageHorizontalInset;
    float y;
    if (imageJustification & LFrameJustificationTop)
        y = imageVerticalInset;
    else if (imageJustification & LFrameJustificationBottom)
        y = a.size.height - size.height + imageVerticalInset;
    else
        y = (a.size.height - size.height) / 2 - imageVerticalInset;
    // The area's top is added here, so y above is relative to the area.
    return Rect::make(x, a.origin.y + y, size.width, size.height);
}

namespace {

// Draws the image upright into `rect` whatever its orientation.
void drawOriented(GraphicsContext& context, const Rect& rect, const Image& image)
{
    constexpr float pi = std::numbers::pi_v<float>;
    switch (image.orientation()) {
    case ImageOrientation::Up:
        context.drawImage(rect, image);
        return;
    case ImageOrientation::DownMirrored:
        context.drawImage(rect, image, true);
        return;
    case ImageOrientation::Down:
    case ImageOrientation::Left:
    case ImageOrientation::Right: {
        context.saveGState();
        // Moving the origin to the centre of the rectangle makes the turn pivot there; the image
        // is then drawn centred on the origin.
        context.translateCTM(midX(rect), midY(rect));
        float turn = image.orientation() == ImageOrientation::Down ? pi
            : image.orientation() == ImageOrientation::Left        ? pi / 2
                                                                   : -pi / 2;
        context.rotateCTM(turn);
        // A quarter turn swaps the sides, so the image is drawn with width and height exchanged.
        // For a 60 by 40 target it is drawn 40 by 60 and covers 60 by 40 once turned.
        bool quarter = image.orientation() != ImageOrientation::Down;
        float w = quarter ? rect.size.height : rect.size.width;
        float h = quarter ? rect.size.width : rect.size.height;
        context.drawImage(Rect::make(-w / 2, -h / 2, w, h), image);
        context.restoreGState();
        return;
    }
    default:
        // Mirrored sideways and upright-mirrored pictures are not made by the game's
        // content; one from elsewhere is drawn as it is stored rather than dropped.
        std::fprintf(
            stderr, "LFrame: image orientation %d not handled yet; drawn as stored\n", int(image.orientation()));
        context.drawImage(rect, image);
        return;
    }
}

} // namespace

void LFrame::drawImage_withPath(GraphicsContext& context, const Path&)
{
    // Leaves before the state is saved; the exits further down restore it themselves.
    if (!m_image)
        return;
    context.saveGState();
    Size original = imageSizePoints();
    Size size = original;
    Rect a = effectiveBounds();
    if (!scaleImage) {
        // imageSize is a box to fit into, and both sides must be given, since a zero side makes
        // the factor 0. A 200 by 100 image in a 50 by 50 box gets min(0.25, 0.5) and becomes 50 by
        // 25.
        if (imageSize.width != 0 || imageSize.height != 0) {
            // A finite imageScaleMax also lets small images grow: 20 by 20 in a 50 by 50 box with
            // a maximum of 2 becomes 40 by 40. Without it an image that fits keeps its size.
            if (size.height > imageSize.height || size.width > imageSize.width
                || imageScaleMax < std::numeric_limits<float>::max()) {
                float k = std::min({ imageSize.width / size.width, imageSize.height / size.height, imageScaleMax });
                size = { size.width * k, size.height * k };
            }
        } else {
            // Without a box the two factors apply separately and may change the proportions. Zero
            // or less leaves that side alone.
            if (imageWidthScale > 0)
                size.width *= imageWidthScale;
            if (imageHeightScale > 0)
                size.height *= imageHeightScale;
        }
    }
    // An imageAlpha of zero means no alpha is applied, not an invisible image.
    if (imageAlpha > 0)
        context.setAlpha(imageAlpha);
    // Both sides must be positive, because they are divisors below and the steps of the loops.
    if (tiled && (tileSize.size.width > 0 && tileSize.size.height > 0)) {
        // Tiles of the tile rectangle's size from its origin over the drawable area.
        context.clipToRect(a);
        float w = tileSize.size.width, h = tileSize.size.height;
        // Steps back to the last tile edge at or before the area, so the pattern stays tied to the
        // tile origin. With an origin of 5, a width of 20 and an area starting at 50, floor(45 /
        // 20) = 2 gives 45.
        float startX = tileSize.origin.x + std::floor((a.minX() - tileSize.origin.x) / w) * w;
        float startY = tileSize.origin.y + std::floor((a.minY() - tileSize.origin.y) / h) * h;
        for (float y = startY; y < a.maxY(); y += h)
            for (float x = startX; x < a.maxX(); x += w)
                context.drawImage(Rect::make(x, y, w, h), *m_image);
        context.restoreGState();
        return;
    }
    if (scaleImage) {
        Rect target = Rect::make(a.origin.x, 0, a.size.width, a.size.height);
        if (keepImageProportions && original.width > 0 && original.height > 0) {
            // Fits the width first and turns to the height if the result is too tall. A 200 by 100
            // image in a 100 by 30 area gets 0.5, which is 50 high, so the factor becomes 0.3: 60
            // by 30, placed 20 in.
            float k = std::min(a.size.width / original.width, imageScaleMax);
            if (original.height * k <= a.size.height) {
                target = Rect::make(
                    a.origin.x, (a.size.height - original.height * k) / 2, original.width * k, original.height * k);
            } else {
                k = std::min(a.size.height / original.height, imageScaleMax);
                target
                    = Rect::make((a.size.width - original.width * k) / 2, 0, original.width * k, original.height * k);
            }
        }
        // Whole coordinates keep the picture's edges from being blurred across pixels.
        drawOriented(context, target.integral(), *m_image);
        context.restoreGState();
        return;
    }
    Rect placed = placeImage(size, a);
    // Without a mask colour the image is drawn normally, even when drawImageAsMask is set.
    if (drawImageAsMask && imageMaskColor) {
        context.saveGState();
        // Fills the image's shape with one colour, shifted diagonally. The state is saved around
        // each call because clips add up and the shift would carry over to the next.
        auto tint = [&](float shift, const Color& colour) {
            context.saveGState();
            context.translateCTM(shift, shift);
            context.clipToMask(placed, *m_image);
            context.setFillColor(colour);
            context.fillRect(placed);
            context.restoreGState();
        };
        // Light goes one point up and left, dark one point down and right. The main colour covers
        // the middle last, so the other two show as thin edges.
        if (imageMaskEmbossColorLight)
            tint(-1, *imageMaskEmbossColorLight);
        if (imageMaskEmbossColorDark)
            tint(1, *imageMaskEmbossColorDark);
        tint(0, *imageMaskColor);
        // Two restores: one for the save around the tints, one for the save at the start of the
        // method.
        context.restoreGState();
        context.restoreGState();
        return;
    }
    drawOriented(context, placed.integral(), *m_image);
    context.restoreGState();
}

void LFrame::drawImageHighlight(GraphicsContext& context)
{
    // Repeats the box and factor rules of drawImage_withPath and shares placeImage with it, so
    // that the shade lies on the picture. A change to those rules has to be made in both places.
    // m_image must be set, as it is dereferenced directly.
    Rect a = effectiveBounds();
    Size size = imageSizePoints();
    if (scaleImage) {
        size = a.size;
    } else if (imageSize.width != 0 || imageSize.height != 0) {
        if (size.height > imageSize.height || size.width > imageSize.width) {
            float k = std::min(imageSize.width / size.width, imageSize.height / size.height);
            size = { size.width * k, size.height * k };
        }
    } else {
        if (imageWidthScale > 0)
            size.width *= imageWidthScale;
        if (imageHeightScale > 0)
            size.height *= imageHeightScale;
    }
    Rect placed = placeImage(size, a);
    context.saveGState();
    if (imageAlpha > 0)
        context.setAlpha(imageAlpha);
    // Multiplying with half-transparent black halves what is beneath, so a channel of 0.8 on an
    // opaque background becomes 0.4. The mask keeps the shade to the image's shape, leaving the
    // rest of the frame as it was.
    context.setBlendMode(BlendMode::Multiply);
    context.clipToMask(placed, *m_image);
    context.setFillColor({ 0, 0, 0, 0.5f });
    context.fillRect(placed);
    context.restoreGState();
}
