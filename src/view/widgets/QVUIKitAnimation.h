#pragma once

// Named frame-by-frame animations for image views, read from the downloaded
// "art/uikit_animations.json.gz" (a JSON array) and played by screens such as the
// check-in screen:
//
//   [ { "name": "hoplin", "frameRate": 10,
//       "frames": [ { "name": "Hoplin_01", "duration": 2 }, { "name": "Hoplin_02", "duration": 3 } ] } ]
//
// A frame that lasts d ticks is held d times in the image list, so an animation of
// rate r plays in (d1 + d2 + ...) / r seconds, once. Main thread only.

#include "base/core/QVSingleton.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

#include <map>
#include <string>
#include <vector>

class QVUIKitAnimation final : public platform::Object {
public:
    QVUIKitAnimation() = default;
    // Frames of duration 0 or less are skipped. The file is downloaded content: a frame
    // without an image name, or whose image is missing, is left out (logged).
    void initWithDictionary(const platform::Value& info);

    // Seconds: the frame ticks over the frame rate.
    double duration() const;
    // A new image view of the first frame's size, not yet animating, playing once.
    Ref<platform::ImageView> buildImageView() const;

    const std::string& name() const { return m_name; }
    int32_t frameRate() const { return m_frameRate; }
    const std::vector<Ref<platform::Image>>& images() const { return m_images; }
    platform::Size refSize() const { return m_refSize; }

private:
    std::vector<Ref<platform::Image>> m_images;
    std::string m_name;
    int32_t m_frameRate = 0;
    platform::Size m_refSize;
};

class QVUIKitAnimationCache final : public QVSingleton {
public:
    static QVUIKitAnimationCache& cache();

    // One animation per element, stored under its name (replacing one of that name).
    // An element without a name or with a frame rate below 1 is refused (logged). The
    // number of animations taken.
    uint32_t addAnimationsFromInfoArray(const platform::Value& infos);
    QVUIKitAnimation* animForKey(const std::string& name) const;
    // None when no animation of that name is cached. The caller places and starts it.
    Ref<platform::ImageView> buildImageViewForKey(const std::string& name) const;

    const std::map<std::string, Ref<QVUIKitAnimation>>& animations() const { return m_animations; }

private:
    std::map<std::string, Ref<QVUIKitAnimation>> m_animations;
};
