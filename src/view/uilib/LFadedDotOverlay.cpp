/*
 * Fills a view with a repeated dot, faded by a mask image. Each setter announces its change by
 * key-value observing, and the view observes itself: the observer invalidates the pattern and asks
 * for a redraw. drawRect then has createPattern draw one tile into an image if none is kept, and
 * fills the bounds with it. Setters therefore do no drawing, and a change that bypasses the
 * notifications would not show in a tile that already exists.
 */
#include "view/uilib/LFadedDotOverlay.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Images.h"

#include <algorithm>
#include <cmath>

using namespace platform;

QV_DEFINE_CLASS(LFadedDotOverlay, platform::View, builder)
{
    builder.property("dotColor", &LFadedDotOverlay::dotColor, &LFadedDotOverlay::setDotColor);
    builder.property("dotColorLight", &LFadedDotOverlay::dotColorLight, &LFadedDotOverlay::setDotColorLight);
    builder.property("dotColorDark", &LFadedDotOverlay::dotColorDark, &LFadedDotOverlay::setDotColorDark);
    builder.property("dotSpacing", &LFadedDotOverlay::dotSpacing, &LFadedDotOverlay::setDotSpacing);
}

// The names the observer is registered for and accepts. A setter's key must match one of them
// exactly, or its change would leave the old tile in use.
const std::vector<std::string>& LFadedDotOverlay::allProperties()
{
    static const std::vector<std::string> names { "dotColor", "dotColorLight", "dotColorDark", "dotSize",
        "dotSpacing" };
    return names;
}

const std::vector<std::string>& LFadedDotOverlay::propertiesThatRequireRedisplay()
{
    return allProperties();
}

const std::vector<std::string>& LFadedDotOverlay::propertiesThatInvalidePattern()
{
    return allProperties();
}

LFadedDotOverlay::LFadedDotOverlay()
    : LFadedDotOverlay(Rect {})
{
}

LFadedDotOverlay::LFadedDotOverlay(const Rect& frame)
    : View(frame)
{
    // Registered before the first setter runs, so the defaults below pass through the observer as
    // well.
    for (const std::string& key : allProperties())
        KeyValueObserving::addObserver_forKeyPath_options_context(
            *this, *this, key, KeyValueObservingOptionNew, nullptr);
    setDotColor(grayColor());
    setDotColorLight(Color::gray(1.0f / 3, 0.6f));
    setDotColorDark(Color::gray(1, 0.6f));
    setDotSize({ 8, 8 });
    setDotSpacing(5);
}

LFadedDotOverlay::~LFadedDotOverlay()
{
    KeyValueObserving::removeObserver(*this, *this);
}

namespace {

// Observers are told even when the new value equals the old one, so setting the same colour again
// still asks for a redraw.
template <typename T> void changeObserved(Object& self, T& field, T value, const char* key)
{
    KeyValueObserving::willChangeValueForKey(self, key);
    field = std::move(value);
    KeyValueObserving::didChangeValueForKey(self, key);
}

} // namespace

void LFadedDotOverlay::setDotColor(std::optional<Color> color)
{
    changeObserved(*this, m_dotColor, std::move(color), "dotColor");
}

void LFadedDotOverlay::setDotColorLight(std::optional<Color> color)
{
    changeObserved(*this, m_dotColorLight, std::move(color), "dotColorLight");
}

void LFadedDotOverlay::setDotColorDark(std::optional<Color> color)
{
    changeObserved(*this, m_dotColorDark, std::move(color), "dotColorDark");
}

void LFadedDotOverlay::setDotSize(Size size)
{
    changeObserved(*this, m_dotSize, size, "dotSize");
}

void LFadedDotOverlay::setDotSpacing(float spacing)
{
    changeObserved(*this, m_dotSpacing, spacing, "dotSpacing");
}

void LFadedDotOverlay::observeValueForKeyPath_ofObject_change_context(
    const std::string& keyPath, Object& object, const KeyValueChange&, void*)
{
    if (&object != this)
        return;
    if (std::find(allProperties().begin(), allProperties().end(), keyPath) == allProperties().end())
        return;
    invalidatePattern();
    setNeedsDisplay();
}

// The light and the dark dot each add 1 to the cell, as each is drawn shifted by 1. With both, an
// 8 by 8 dot gets a 10 by 10 cell; with one of them, 9 by 9.
Rect LFadedDotOverlay::patternCell() const
{
    const float e = float(int(bool(m_dotColorLight)) + int(bool(m_dotColorDark)));
    return Rect::make(0, 0, m_dotSize.width + e, m_dotSize.height + e);
}

Size LFadedDotOverlay::patternStep() const
{
    const Rect cell = patternCell();
    // The distance from one dot to the next: a 10 by 10 cell with a spacing of 5 repeats every 15.
    return { m_dotSpacing + cell.size.width, m_dotSpacing + cell.size.height };
}

void LFadedDotOverlay::drawPatternCell(GraphicsContext& context)
{
    platform::log(LogLevel::Debug, LogGroup::UI, "Drawing dot pattern");
    const Rect cell = patternCell();
    const Rect dot = Rect::make(0, 0, m_dotSize.width, m_dotSize.height);
    if (backgroundColor()) {
        context.setFillColor(*backgroundColor());
        context.fillRect(cell);
    }
    // Saving and restoring the state around each dot keeps one shift from adding to the next.
    auto dotMoved = [&](float dx, float dy, const Color& color) {
        context.saveGState();
        context.translateCTM(dx, dy);
        context.setFillColor(color);
        context.fillEllipseInRect(dot);
        context.restoreGState();
    };
    if (m_dotColorLight)
        dotMoved(-1, 1, *m_dotColorLight);
    if (m_dotColorDark)
        dotMoved(1, -1, *m_dotColorDark);
    // Drawn last, so that it covers the shifted dots except for a thin edge of each.
    if (m_dotColor)
        dotMoved(0, 0, *m_dotColor);
}

void LFadedDotOverlay::createPattern()
{
    if (m_pattern)
        return;
    // One tile of the repeat: the cell at its top left, the spacing transparent.
    const Size step = patternStep();
    const float scale = 1;
    // The image gets whole sizes: a step of 12.5 is rounded up to 13, and the dots then repeat
    // every 13.
    beginImageContextWithOptions({ std::ceil(step.width), std::ceil(step.height) }, false, scale);
    GraphicsContext& context = *currentGraphicsContext();
    context.clipToRect(patternCell());
    drawPatternCell(context);
    m_pattern = imageFromCurrentImageContext();
    endImageContext();
}

void LFadedDotOverlay::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    platform::log(LogLevel::Debug, LogGroup::UI, "Drawing dot rect");
    const Rect area = bounds();
    context->saveGState();
    // Without the mask image the dots are still drawn, only not faded. The mask spans the whole
    // bounds, whatever part is being redrawn.
    if (Ref<Image> mask = Images::imageNamed(kMaskImageName))
        context->clipToMask(area, *mask);
    createPattern();
    if (m_pattern) {
        context->setAlpha(1);
        context->setFillPattern(m_pattern);
        context->fillRect(area);
    }
    context->restoreGState();
}
