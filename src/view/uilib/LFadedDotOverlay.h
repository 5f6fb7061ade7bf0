#pragma once

// A view filled with a repeating pattern of embossed dots, faded out by the grey
// levels of the bundle picture "dotgradient.png". The pattern tile is made on the
// first drawing and kept until one of the five look properties changes.
//
// Main thread only.

#include "platform/graphics/Image.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeyValueObserving.h"
#include "platform/ui/View.h"
#include "view/uilib/LColorProperty.h"

#include <optional>
#include <string>
#include <vector>

class LFadedDotOverlay : public platform::View, public platform::KeyValueObserver {
    QV_DECLARE_CLASS(LFadedDotOverlay)
public:
    static constexpr const char* kMaskImageName = "dotgradient.png";

    LFadedDotOverlay();
    explicit LFadedDotOverlay(const platform::Rect& frame);
    ~LFadedDotOverlay() override;

    static const std::vector<std::string>& allProperties();
    static const std::vector<std::string>& propertiesThatRequireRedisplay();
    static const std::vector<std::string>& propertiesThatInvalidePattern();

    const std::optional<platform::Color>& dotColor() const { return m_dotColor; }
    void setDotColor(std::optional<platform::Color> color);
    const std::optional<platform::Color>& dotColorLight() const { return m_dotColorLight; }
    void setDotColorLight(std::optional<platform::Color> color);
    const std::optional<platform::Color>& dotColorDark() const { return m_dotColorDark; }
    void setDotColorDark(std::optional<platform::Color> color);
    platform::Size dotSize() const { return m_dotSize; }
    void setDotSize(platform::Size size);
    float dotSpacing() const { return m_dotSpacing; }
    void setDotSpacing(float spacing);

    // The pattern: one cell (w + E by h + E, E the number of emboss copies) repeated
    // every spacing + w + E points across and spacing + h + E down.
    void createPattern();
    void invalidatePattern() { m_pattern = nullptr; }
    bool hasPattern() const { return bool(m_pattern); }
    platform::Rect patternCell() const;
    platform::Size patternStep() const;

    void drawRect(const platform::Rect& rect) override;
    void observeValueForKeyPath_ofObject_change_context(const std::string& keyPath, platform::Object& object,
        const platform::KeyValueChange& change, void* context) override;

private:
    void drawPatternCell(platform::GraphicsContext& context);

    std::optional<platform::Color> m_dotColor;
    std::optional<platform::Color> m_dotColorLight;
    std::optional<platform::Color> m_dotColorDark;
    platform::Size m_dotSize;
    float m_dotSpacing = 0;
    Ref<platform::Image> m_pattern;
};
