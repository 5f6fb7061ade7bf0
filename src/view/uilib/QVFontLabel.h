#pragma once

// The game's label: a renderer-font label that follows the language rule on every font
// it is given (a language the decorative fonts cannot show gets the platform font of the
// same family and size instead), plus the game's fonts and cached currency icons, and
// small extensions of colours and labels.

#include "platform/graphics/Image.h"
#include "platform/ui/FontLabel.h"

class QVFontLabel : public platform::FontLabel {
    QV_DECLARE_CLASS(QVFontLabel)
public:
    QVFontLabel();
    explicit QVFontLabel(const platform::Rect& frame);
    QVFontLabel(const platform::Rect& frame, Ref<platform::ZFont> font);
    QVFontLabel(const platform::Rect& frame, const std::string& fontFileName, float pointSize);
    void setZFont(Ref<platform::ZFont> font) override;
};

class QVUIConstants {
public:
    static Ref<platform::ZFont> defaultFontOfSize(int32_t size); // "vaground.ttf"
    static Ref<platform::ZFont> fatFontOfSize(int32_t size); // "dj-Regular.ttf"
    // Cached UI assets; a load that gives nothing is tried again next time.
    static Ref<platform::Image> generateSoftCurrencyIcon(); // "Store_SoftCurrencyCost.png"
    static Ref<platform::Image> generateHardCurrencyIcon(); // "Store_HardCurrencyCost.png"
    static void resetCurrencyIcons();
};

// Colour inspection. Reading a component of a colour that is neither RGB nor grey is a
// programming error ("Color is not RGB/Graysacle").
namespace UIColorInspection {
platform::ColorSpaceModel colorSpaceModel(const platform::Color& color);
bool canProvideRGBComponents(const platform::Color& color);
float red(const platform::Color& color);
float green(const platform::Color& color);
float blue(const platform::Color& color);
float alpha(const platform::Color& color);
} // namespace UIColorInspection

// Keeps the label's x, y and width and fits its height to its text.
void sizeVertically(platform::Label& label);
