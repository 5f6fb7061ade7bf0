/*
 * Turns a node's movement into a ribbon trail. Each scheduled update shifts the ribbon child
 * against the node's own position, adds a point if the node has moved far enough, and then
 * advances the ribbon's clock.
 */
#include "view/engine/effects/CCMotionStreak.h"

#include "view/engine/support/CCGeometry.h"

Ref<CCMotionStreak> CCMotionStreak::streakWithFade_minSeg_image_width_length_color(
    float fade, float seg, const std::string& path, float width, float length, ccColor4B color)
{
    Ref<CCMotionStreak> streak = makeRef<CCMotionStreak>();
    if (!streak->initWithFade_minSeg_image_width_length_color(fade, seg, path, width, length, color))
        return {};
    return streak;
}

bool CCMotionStreak::initWithFade_minSeg_image_width_length_color(
    float fade, float seg, const std::string& path, float width, float length, ccColor4B color)
{
    m_segThreshold = seg;
    m_width = width;
    m_lastLocation = CGPointZero;
    m_ribbon = CCRibbon::ribbonWithWidth_image_length_color_fade(m_width, path, length, color, fade);
    if (!m_ribbon)
        return false;
    addChild(m_ribbon);
    schedule(CC_SELECTOR(CCMotionStreak::update));
    return true;
}

void CCMotionStreak::update(ccTime delta)
{
    noteDrawingChanged();
    CGPoint location = convertToWorldSpace(CGPointZero);
    m_ribbon->setPosition(ccp(-location.x, -location.y));
    // The distance is taken from the last recorded point, not the last frame, so slow movement
    // adds up: at 4 a frame with a threshold of 10, the third update records.
    if (ccpDistance(m_lastLocation, location) > m_segThreshold) {
        m_ribbon->addPointAt_width(location, m_width);
        m_lastLocation = location;
    }
    // Comes after the point is added, so that point is stamped with the clock before this delta.
    m_ribbon->update(delta);
}
