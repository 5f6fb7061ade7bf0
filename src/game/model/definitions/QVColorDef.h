#pragma once

// A colour read from content: {"red", "green", "blue", "alpha"}, each meant to lie
// in 0-255 (missing components read 0, a missing alpha 255). A plain value object.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"

#include <cstdint>

class QVColorDef final : public platform::Object {
public:
    // A new colour, or none when the value is not an object.
    static Ref<QVColorDef> colorWithDictionary(const platform::Value& color);

    int32_t red() const { return m_red; }
    int32_t green() const { return m_green; }
    int32_t blue() const { return m_blue; }
    int32_t alpha() const { return m_alpha; }
    void setRed(int32_t value) { m_red = value; }
    void setGreen(int32_t value) { m_green = value; }
    void setBlue(int32_t value) { m_blue = value; }
    void setAlpha(int32_t value) { m_alpha = value; }

    // Each component divided by 255 (not clamped).
    platform::Color uiColor() const;
    // The low 8 bits of each component.
    platform::Color3B cc3Color() const;
    platform::Color4B cc4Color() const;

    std::string description() const override;

private:
    int32_t m_red = 0;
    int32_t m_green = 0;
    int32_t m_blue = 0;
    int32_t m_alpha = 255;
};
