/*
 * Holds decoded images under string keys in a platform::ImageCache and limits them by cost. An
 * instance listens for the memory warning from construction to destruction and empties itself when
 * one arrives. Cost and count are read from the cache underneath, so there is no second tally to
 * keep in step.
 */
#include "base/network/resources/LImageCache.h"

#include "base/core/LLogMacro.h"
#include "base/core/UIImageHelpers.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <limits>
#include <mutex>

size_t LImageCache::costLimitForScale(float scale)
{
    return scale > 1 ? kHighResolutionCostLimit : kStandardCostLimit;
}

LImageCache& LImageCache::sharedCache()
{
    // The process's: the data reset empties it but keeps the cost limit set at launch.
    static platform::SharedSlot<Ref<LImageCache>> slot(platform::SharedSlotScope::Process);
    // Covers both the check and the making, so two threads asking first at the same time get one
    // cache. The slot's Ref keeps it alive for the plain reference returned.
    static std::mutex making;
    std::lock_guard guard(making);
    Ref<LImageCache>& shared = slot.value();
    if (!shared)
        shared = makeRef<LImageCache>();
    return *shared;
}

LImageCache::LImageCache()
    : m_images(makeRef<platform::ImageCache>())
{
    // Under memory pressure the images leave; an asset is decoded again when next asked for.
    platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(*this,
        &LImageCache::didReceiveMemoryWarning, platform::ApplicationDidReceiveMemoryWarningNotification, nullptr);
}

LImageCache::~LImageCache()
{
    platform::NotificationCenter::defaultCenter().removeObserver(*this);
}

void LImageCache::didReceiveMemoryWarning()
{
    // Counted before the images go; afterwards it would be zero.
    const size_t count = m_images->count();
    removeAllObjects();
    LLOG_INFO(LogGroup::Image, "ImageCache: memory warning - %zu images let go", count);
}

void LImageCache::setImage_forKey(platform::Image& image, std::string_view key)
{
    NSCache::setImage_forKey(*m_images, image, key);
}

uint32_t LImageCache::usedCost() const
{
    // Clamped, since a plain cast would turn a total of exactly 4 GiB into 0.
    return static_cast<uint32_t>(std::min<size_t>(m_images->totalCost(), std::numeric_limits<uint32_t>::max()));
}

std::string LImageCache::description() const
{
    return platform::stringWithFormat("<LImageCache %@: %zu images, %u of %zu bytes>", m_name, m_images->count(),
        usedCost(), m_images->totalCostLimit());
}
