/*
 * Expands downloaded animation data into flat lists of images that a platform image view can play.
 * The cache checks an element's name and frame rate, then lets initWithDictionary read the frames,
 * and files the result by name. A later request finds the animation and has it build a fresh view
 * from its list. The rate check on entry is what keeps the division in duration valid.
 */
#include "view/widgets/QVUIKitAnimation.h"

#include "base/network/resources/UIImageResources.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"

void QVUIKitAnimation::initWithDictionary(const platform::Value& info)
{
    m_name = info["name"].stringValue();
    m_frameRate = info["frameRate"].intValue();
    m_images.clear();
    m_refSize = {};
    for (const platform::Value& frame : info["frames"].arrayItems()) {
        int32_t ticks = frame["duration"].intValue();
        // Must come before the insert below, where a negative count cast to size_t would turn into
        // a huge one.
        if (ticks <= 0)
            continue;
        const platform::Value& imageName = frame["name"];
        if (!imageName.isString() || imageName.stringValue().empty()) {
            platform::log(
                platform::LogLevel::Error, LogGroup::UI, "No image name for UIKit anim frame! (" + m_name + ")");
            continue;
        }
        Ref<platform::Image> image = UIImage::assetImageNamed(imageName.stringValue());
        if (!image) {
            platform::log(platform::LogLevel::Error, LogGroup::UI,
                "UIKit anim " + m_name + ": no image " + imageName.stringValue() + ", frame left out");
            continue;
        }
        // The size comes from the first frame that is kept, so when the leading frame is left out
        // the next usable one decides it.
        if (m_images.empty())
            m_refSize = image->size();
        // Durations 2 and 3 give five entries, which at a frame rate of 10 last 0.5 seconds. The
        // repeated entries share one image object.
        m_images.insert(m_images.end(), static_cast<size_t>(ticks), image);
    }
}

double QVUIKitAnimation::duration() const
{
    // The rate is 0 until initWithDictionary has run, and that method stores whatever rate it
    // reads.
    QV_ASSERT(m_frameRate >= 1, "Invalid framerate!");
    return static_cast<double>(static_cast<float>(m_images.size()) / static_cast<float>(m_frameRate));
}

Ref<platform::ImageView> QVUIKitAnimation::buildImageView() const
{
    Ref<platform::ImageView> view = makeRef<platform::ImageView>(platform::Rect { {}, m_refSize });
    view->setAnimationDuration(duration());
    view->setAnimationImages(m_images);
    view->setAnimationRepeatCount(1);
    return view;
}

QVUIKitAnimationCache& QVUIKitAnimationCache::cache()
{
    // The loader fills it once a load; the data reset empties the slot, so the next
    // load fills a fresh cache.
    static platform::SharedSlot<Ref<QVUIKitAnimationCache>> slot;
    // A reference to the slot's content, so the assignment below fills the slot itself and not a
    // local copy.
    Ref<QVUIKitAnimationCache>& shared = slot.value();
    if (!shared)
        shared = makeRef<QVUIKitAnimationCache>();
    return *shared;
}

uint32_t QVUIKitAnimationCache::addAnimationsFromInfoArray(const platform::Value& infos)
{
    uint32_t taken = 0;
    for (const platform::Value& info : infos.arrayItems()) {
        const platform::Value& name = info["name"];
        // Downloaded data: an unusable element is refused rather than stopping the game.
        if (!name.isString() || name.stringValue().empty() || info["frameRate"].intValue() < 1) {
            platform::log(platform::LogLevel::Error, LogGroup::UI,
                "UIKit anim refused (a name and a frame rate of at least 1 are needed): " + info.description());
            continue;
        }
        Ref<QVUIKitAnimation> animation = makeRef<QVUIKitAnimation>();
        animation->initWithDictionary(info);
        m_animations[animation->name()] = animation;
        // Counts elements, not names: two elements of the same name add 2 here but leave one entry
        // in the map.
        ++taken;
    }
    return taken;
}

QVUIKitAnimation* QVUIKitAnimationCache::animForKey(const std::string& name) const
{
    auto found = m_animations.find(name);
    // The pointer is borrowed from the cache's reference. Replacing the entry can destroy the
    // animation, so a caller that keeps it longer needs a Ref of its own.
    return found == m_animations.end() ? nullptr : found->second.get();
}

Ref<platform::ImageView> QVUIKitAnimationCache::buildImageViewForKey(const std::string& name) const
{
    QVUIKitAnimation* animation = animForKey(name);
    return animation ? animation->buildImageView() : Ref<platform::ImageView> {};
}
