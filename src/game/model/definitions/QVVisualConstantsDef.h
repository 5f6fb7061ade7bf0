/*
 * Hands out fixed sizes and offsets through static functions, so callers need neither an instance
 * nor loaded definition data.
 */
#pragma once

// Fixed visual constants of the game's frames.

#include "platform/foundation/Geometry.h"

class QVVisualConstantsDef {
public:
    static platform::Size shadowOffset() { return { 3.0f, 3.0f }; }
    static int shadowWidth() { return 3; }
    static int borderWidth() { return 1; }
    static int cornerRadius() { return 5; }
    static platform::Point storeTitlePaneOffset() { return { 5.0f, 0.0f }; }
};
