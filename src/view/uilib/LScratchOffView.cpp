/*
 * Keeps a cover image over a bottom image and rubs the cover away along finger strokes. A touch
 * gives two points; the line between them first marks the grid cells it crosses, then is cleared
 * from the cover by redrawing it into a new image. Drawing stacks the two images. The unscratched
 * cover stays in m_savedTopImage so that a reset can bring it back. Touches scratch nothing until
 * the view is enabled.
 */
#include "view/uilib/LScratchOffView.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewRendering.h"

#include <cmath>
#include <cstdlib>
#include <utility>

using namespace platform;

QV_DEFINE_CLASS(LScratchOffView, platform::View, builder)
{
}

LScratchOffView::LScratchOffView()
    : LScratchOffView(Rect {})
{
}

LScratchOffView::LScratchOffView(const Rect& frame)
    : View(frame)
    , m_detectionFrame(bounds())
{
    refreshScratchBitmask();
}

Ref<Image> LScratchOffView::renderView(View& view) const
{
    // The image must be taken before its context ends.
    beginImageContextWithOptions(view.bounds().size, false, 1);
    renderViewInContext(view, *currentGraphicsContext());
    Ref<Image> image = imageFromCurrentImageContext();
    endImageContext();
    return image;
}

// Both references can share one image, because a stroke replaces m_topImage with a new image
// instead of painting into the old one.
void LScratchOffView::setTopView(View& view)
{
    m_topImage = renderView(view);
    m_savedTopImage = m_topImage;
}

void LScratchOffView::setBottomView(View& view)
{
    m_bottomImage = renderView(view);
}

// Clears the recorded cells too: with another column count the old row-major indices would name
// other cells.
void LScratchOffView::setNumWidthSegments(int32_t count)
{
    m_columns = count;
    refreshScratchBitmask();
}

void LScratchOffView::setNumHeightSegments(int32_t count)
{
    m_rows = count;
    refreshScratchBitmask();
}

void LScratchOffView::refreshScratchBitmask()
{
    // A count below 1 gives an empty grid: every stroke cell then falls outside it.
    const int32_t size = m_columns > 0 && m_rows > 0 ? m_columns * m_rows : 0;
    m_bitmask.assign(size_t(size), 0);
}

void LScratchOffView::reset()
{
    m_revealed = false;
    m_topImage = m_savedTopImage;
    refreshScratchBitmask();
    setNeedsDisplay();
}

// Walks the line between the two cells with integer error steps, marking one cell per step of the
// longer axis. From cell (0,0) to (3,1) the error starts at 1 and drops below 0 after column 1, so
// (0,0), (1,0), (2,1) and (3,1) are marked. Equal points mark one cell. The brush width plays no
// part.
void LScratchOffView::markCells(Point from, Point to)
{
    if (m_bitmask.empty())
        return;
    const float cw = m_detectionFrame.size.width / float(m_columns);
    const float ch = m_detectionFrame.size.height / float(m_rows);
    // Floor, not truncation: a point just left of the frame gives column -1, which plot drops,
    // instead of counting as column 0.
    auto cellOf = [&](Point p) {
        return std::pair<int, int> { int(std::floor(float((p.x - m_detectionFrame.origin.x) / cw))),
            int(std::floor(float((p.y - m_detectionFrame.origin.y) / ch))) };
    };
    auto [c0, r0] = cellOf(from);
    auto [c1, r1] = cellOf(to);
    auto plot = [&](int column, int row) {
        if (column >= 0 && column < m_columns && row >= 0 && row < m_rows)
            m_bitmask[size_t(row * m_columns + column)] = 1;
    };
    const int dx = std::abs(c1 - c0);
    const int dy = std::abs(r1 - r0);
    const bool alongColumns = dx >= dy;
    // Major axis from its smaller end; the minor coordinate starts at that end's value.
    int majorStart = alongColumns ? c0 : r0, majorEnd = alongColumns ? c1 : r1;
    int minor = alongColumns ? r0 : c0, minorEnd = alongColumns ? r1 : c1;
    if (majorStart > majorEnd) {
        std::swap(majorStart, majorEnd);
        std::swap(minor, minorEnd);
    }
    const int majorLength = majorEnd - majorStart;
    const int minorLength = std::abs(minorEnd - minor);
    const int minorStep = minorEnd > minor ? 1 : -1;
    int error = majorLength / 2;
    for (int major = majorStart; major <= majorEnd; ++major) {
        if (alongColumns)
            plot(major, minor);
        else
            plot(minor, major);
        error -= minorLength;
        if (error < 0) {
            minor += minorStep;
            error += majorLength;
        }
    }
}

void LScratchOffView::updateScratchOffWithLastPoint_andCurrentPoint(Point last, Point current)
{
    markCells(last, current);
    const Size size = frame().size;
    beginImageContextWithOptions(size, false, 1);
    GraphicsContext& context = *currentGraphicsContext();
    if (m_topImage)
        context.drawImage(Rect { { 0, 0 }, size }, *m_topImage);
    context.setLineCap(LineCap::Round);
    context.setLineWidth(kBrushWidth);
    context.setStrokeColor(Color { 0, 0, 0, 0 });
    // Copy mode writes the clear colour over the cover's pixels; blended normally, a fully
    // transparent stroke would change nothing.
    context.setBlendMode(BlendMode::Copy);
    context.beginPath();
    context.moveToPoint(last);
    context.addLineToPoint(current);
    context.strokePath();
    m_topImage = imageFromCurrentImageContext();
    endImageContext();
    setNeedsDisplay();
}

void LScratchOffView::drawRect(const Rect& rect)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    if (m_bottomImage)
        context->drawImage(rect, *m_bottomImage);
    if (m_topImage)
        context->drawImage(rect, *m_topImage);
}

void LScratchOffView::touchesBegan_withEvent(const TouchSet& touches, Event* event)
{
    View::touchesBegan_withEvent(touches, event);
    if (!m_enabled || touches.empty())
        return;
    // A delegate may drop the last outside reference to the view during these calls.
    Ref<LScratchOffView> protect { *this };
    if (!m_revealed) {
        if (m_delegate)
            m_delegate->startedScratching(*this);
        // Tested again because startedScratching may itself call setRevealed(true);
        // bottomViewRevealed is then skipped.
        if (!m_revealed) {
            m_revealed = true;
            if (m_delegate)
                m_delegate->bottomViewRevealed(*this);
        }
    }
    const Point p = touches.front()->locationInView(this);
    updateScratchOffWithLastPoint_andCurrentPoint(p, p);
}

void LScratchOffView::touchesMoved_withEvent(const TouchSet& touches, Event* event)
{
    View::touchesMoved_withEvent(touches, event);
    if (!m_enabled || touches.empty())
        return;
    const Touch& touch = *touches.front();
    // Starting at the previous location joins successive moves into an unbroken line.
    updateScratchOffWithLastPoint_andCurrentPoint(touch.previousLocationInView(this), touch.locationInView(this));
}
