/*
 * Picks between renderer fonts and platform fonts for a label, and supplies the game's fonts, two
 * cached currency icons and helpers for colours and label heights. The constructors that take a
 * font go through the same setter as later changes, so the language rule holds from the start. The
 * icons share one cache behind a mutex: they are loaded on first request and kept until the reset.
 */
#include "view/uilib/QVFontLabel.h"

#include "base/core/LAssetImageServices.h"
#include "base/core/QVGameUtilities.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

#include <mutex>

using namespace platform;

QV_DEFINE_CLASS(QVFontLabel, platform::FontLabel, builder)
{
    (void)builder;
}

QVFontLabel::QVFontLabel() = default;

QVFontLabel::QVFontLabel(const Rect& frame)
    : FontLabel(frame)
{
}

QVFontLabel::QVFontLabel(const Rect& frame, Ref<ZFont> font)
    : FontLabel(frame)
{
    QVFontLabel::setZFont(std::move(font));
}

QVFontLabel::QVFontLabel(const Rect& frame, const std::string& fontFileName, float pointSize)
    : FontLabel(frame)
{
    QVFontLabel::setZFont(ZFont::fontWithName_pointSize(fontFileName, pointSize));
}

// A null font goes straight to the base class whatever the language, since there is no family or
// size to look up.
void QVFontLabel::setZFont(Ref<ZFont> font)
{
    if (QVGameUtilities::languageIsFontFriendly() || !font) {
        FontLabel::setZFont(std::move(font));
        return;
    }
    // The renderer font is cleared first, then the platform font is set. If no platform font has
    // that family name, the label is left with the renderer font cleared and its platform font
    // unchanged.
    FontLabel::setZFont(nullptr);
    if (Ref<Font> platformFont = Font::fontWithName_size(font->familyName(), font->pointSize()))
        setFont(platformFont);
}

// ---- game fonts and icons

Ref<ZFont> QVUIConstants::defaultFontOfSize(int32_t size)
{
    return ZFont::fontWithName_pointSize("vaground.ttf", float(size));
}

Ref<ZFont> QVUIConstants::fatFontOfSize(int32_t size)
{
    return ZFont::fontWithName_pointSize("dj-Regular.ttf", float(size));
}

namespace {

struct IconCache {
    std::mutex mutex;
    Ref<Image> soft;
    Ref<Image> hard;
};

IconCache& icons()
{
    static platform::SharedSlot<IconCache> shared;
    return shared.value();
}

// The member pointer picks which icon to fetch. The lock is held during the load, so two threads
// cannot both load the same icon; the load itself must not ask for a currency icon, because the
// mutex is not recursive.
Ref<Image> cachedIcon(Ref<Image> IconCache::*slot, const char* name)
{
    IconCache& cache = icons();
    std::lock_guard lock(cache.mutex);
    if (!(cache.*slot))
        cache.*slot = platform::Services::get<LAssetImageServices>()->assetImageNamed(name);
    return cache.*slot;
}

} // namespace

Ref<Image> QVUIConstants::generateSoftCurrencyIcon()
{
    return cachedIcon(&IconCache::soft, "Store_SoftCurrencyCost.png");
}

Ref<Image> QVUIConstants::generateHardCurrencyIcon()
{
    return cachedIcon(&IconCache::hard, "Store_HardCurrencyCost.png");
}

// Drops only the cache's references; an icon already handed out lives on with its holder.
void QVUIConstants::resetCurrencyIcons()
{
    std::lock_guard lock(icons().mutex);
    icons().soft = nullptr;
    icons().hard = nullptr;
}

// ---- colour inspection

namespace UIColorInspection {

ColorSpaceModel colorSpaceModel(const Color& color)
{
    return color.model;
}

bool canProvideRGBComponents(const Color& color)
{
    return color.canProvideRGBComponents();
}

float red(const Color& color)
{
    QV_ASSERT(color.canProvideRGBComponents(), "Color is not RGB/Graysacle");
    return color.red;
}

float green(const Color& color)
{
    QV_ASSERT(color.canProvideRGBComponents(), "Color is not RGB/Graysacle");
    // A grey colour keeps its level in the red field, so a grey of 0.5 reads as 0.5 for red, green
    // and blue alike.
    return color.model == ColorSpaceModel::Monochrome ? color.red : color.green;
}

float blue(const Color& color)
{
    QV_ASSERT(color.canProvideRGBComponents(), "Color is not RGB/Graysacle");
    return color.model == ColorSpaceModel::Monochrome ? color.red : color.blue;
}

// Needs no check of the colour model, unlike the three components above.
float alpha(const Color& color)
{
    return color.alpha;
}

} // namespace UIColorInspection

void sizeVertically(Label& label)
{
    // Only the height of the answer is used: a frame of (10, 20, 200, 50) with a fitted height of
    // 18 becomes (10, 20, 200, 18).
    Size fitted = label.sizeThatFits({});
    Rect frame = label.frame();
    label.setFrame(Rect::make(frame.origin.x, frame.origin.y, frame.size.width, fitted.height));
}
