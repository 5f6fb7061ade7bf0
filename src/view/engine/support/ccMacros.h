#pragma once

// Process-wide engine settings and small helpers shared by every engine class.

#include "view/engine/support/CCGeometry.h"

#include <functional>
#include <string>

namespace platform {
class Object;
}

// Points-to-pixels factor (1 or 2). The director sets it before the scene is
// built; nodes, cameras and renderers read it.
extern float g_ccContentScaleFactor;
inline float CC_CONTENT_SCALE_FACTOR()
{
    return g_ccContentScaleFactor;
}

// Rectangles between points and pixels (all four values scaled).
inline CGRect CC_RECT_POINTS_TO_PIXELS(const CGRect& r)
{
    float f = g_ccContentScaleFactor;
    return CGRectMake(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f);
}
inline CGRect CC_RECT_PIXELS_TO_POINTS(const CGRect& r)
{
    float f = g_ccContentScaleFactor;
    return CGRectMake(r.origin.x / f, r.origin.y / f, r.size.width / f, r.size.height / f);
}

inline constexpr float CC_DEGREES_TO_RADIANS_FACTOR = 0.017453292f;
inline constexpr float CC_DEGREES_TO_RADIANS(float degrees)
{
    return degrees * CC_DEGREES_TO_RADIANS_FACTOR;
}
inline constexpr float CC_RADIANS_TO_DEGREES(float radians)
{
    return radians * 57.29577951f;
}

// The name of an object's dynamic class, for descriptions ("CCNode", "CCSprite").
std::string ccClassName(const platform::Object& object);

// Block callbacks as menu items and actions use them.
void ccCallbackBlock(const std::function<void()>& block);
void ccCallbackBlockWithSender(const std::function<void(platform::Object*)>& block, platform::Object* sender);
