/*
 * Much of the control flow here is indirect. A look setter passes its field through setObserved,
 * which announces the change under a key string, and the tab, being its own observer, reacts in
 * its observer method rather than in the setter. Gradients are derived from the colours and kept
 * in Refs until an invalidate method drops them, so a colour change and a stale gradient have to
 * be handled together. The triangle and the dome backdrop have no field in their tab and are
 * reached through getters that return raw pointers, while the image view is held by a Ref.
 */
#pragma once

// The tab controls of the tabbed stack controller, drawn by hand:
// - LTabbedStackTab: the base every tab of the stack is held as.
// - LSquareTab: a bevelled rounded rectangle with a two-colour gradient, an image (or a
//   tinted mask image) above a centred label, a shine and a small triangle hanging
//   below it while selected. Every look property is observed on the tab itself, so
//   setting one redraws it.
// - LSemiCircleTab: a square tab carrying an image view half out of its top edge on a
//   dome backdrop; the image view's animation plays while the tab is selected.
//
//   auto tab = makeRef<LSquareTab>(Rect::make(0, 0, 100, 40));
//   tab->setText("Pets");
//   tab->setTopColor(Color::gray(0.6f));       // redraws (and drops the normal gradient)
//   tab->setSelected(true);                   // adds the triangle
//
// Main thread only.

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyValueObserving.h"
#include "view/uilib/LColorProperty.h"

#include <optional>
#include <string>
#include <vector>

class LTabbedStackTab : public platform::Control {
    QV_DECLARE_CLASS(LTabbedStackTab)
public:
    LTabbedStackTab();
    explicit LTabbedStackTab(const platform::Rect& frame);
};

// Carries its own copies of the colours and border width instead of reading them from the tab, so
// a change on the tab shows here only once it is passed on through these setters. Like the tab, it
// is both a view and an observer.
class LSquareTabSelectionTriangle : public platform::View, public platform::KeyValueObserver {
    QV_DECLARE_CLASS(LSquareTabSelectionTriangle)
public:
    LSquareTabSelectionTriangle();
    explicit LSquareTabSelectionTriangle(const platform::Rect& frame);
    ~LSquareTabSelectionTriangle() override;

    const std::optional<platform::Color>& color() const { return m_color; }
    void setColor(std::optional<platform::Color> color);
    const std::optional<platform::Color>& borderColor() const { return m_borderColor; }
    void setBorderColor(std::optional<platform::Color> color);
    float borderWidth() const { return m_borderWidth; }
    void setBorderWidth(float width);

    void drawRect(const platform::Rect& rect) override;
    // Takes a plain Color, not an optional one, so a caller holding m_color or m_borderColor has
    // to settle the unset case before calling. The semicircle counterpart accepts the optional
    // itself.
    void drawTriangleWithRect_inContext_withColor(
        const platform::Rect& rect, platform::GraphicsContext& context, const platform::Color& color);
    void observeValueForKeyPath_ofObject_change_context(const std::string& keyPath, platform::Object& object,
        const platform::KeyValueChange& change, void* context) override;

private:
    // Unset is a state of its own, different from a transparent colour: no colour has been given
    // yet.
    std::optional<platform::Color> m_color;
    std::optional<platform::Color> m_borderColor;
    float m_borderWidth = 0;
};

class LSquareTab : public LTabbedStackTab, public platform::KeyValueObserver {
    QV_DECLARE_CLASS(LSquareTab)
public:
    // Has to differ from LSemiCircleTab::kBackgroundTag (2000), because that subclass inherits
    // this constant and one tab may carry both extra views.
    static constexpr int64_t kSelectionTriangleTag = 1000;

    LSquareTab();
    explicit LSquareTab(const platform::Rect& frame);
    // The tab is both the observed object and the observer, so every registration it made on
    // itself must be undone by the time it is destroyed.
    ~LSquareTab() override;

    // These lists hold property names as strings and are shared by every tab. A name must match
    // the key given to setObserved letter for letter, or the change goes unheard. A new look
    // property therefore needs its setter key and its list entries added together.
    static const std::vector<std::string>& allProperties();
    static const std::vector<std::string>& propertiesThatRequireRedisplay();
    // A name belongs here when the unselected gradient is computed from that property; the list
    // for the selected gradient is kept apart so that changing one pair of colours need not
    // discard the other gradient.
    static const std::vector<std::string>& propertiesThatInvalideNormalGradient();
    static const std::vector<std::string>& propertiesThatInvalideSelectedGradient();

    // ---- look (each setter is heard by the tab itself)
    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float radius);
    float borderWidth() const { return m_borderWidth; }
    void setBorderWidth(float width);
    using OptionalColor = std::optional<platform::Color>;
    const OptionalColor& topColor() const { return m_topColor; }
    void setTopColor(OptionalColor color);
    const OptionalColor& bottomColor() const { return m_bottomColor; }
    void setBottomColor(OptionalColor color);
    const OptionalColor& selectedTopColor() const { return m_selectedTopColor; }
    void setSelectedTopColor(OptionalColor color);
    const OptionalColor& selectedBottomColor() const { return m_selectedBottomColor; }
    void setSelectedBottomColor(OptionalColor color);
    const OptionalColor& borderLight() const { return m_borderLight; }
    void setBorderLight(OptionalColor color);
    const OptionalColor& borderDark() const { return m_borderDark; }
    void setBorderDark(OptionalColor color);
    const OptionalColor& selectedBorderLight() const { return m_selectedBorderLight; }
    void setSelectedBorderLight(OptionalColor color);
    const OptionalColor& selectedBorderDark() const { return m_selectedBorderDark; }
    void setSelectedBorderDark(OptionalColor color);
    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const Ref<platform::Font>& font() const { return m_font; }
    void setFont(Ref<platform::Font> font);
    const OptionalColor& textColor() const { return m_textColor; }
    void setTextColor(OptionalColor color);
    const OptionalColor& textShadow() const { return m_textShadow; }
    void setTextShadow(OptionalColor color);
    const OptionalColor& selectedTextColor() const { return m_selectedTextColor; }
    void setSelectedTextColor(OptionalColor color);
    const OptionalColor& selectedTextShadow() const { return m_selectedTextShadow; }
    void setSelectedTextShadow(OptionalColor color);
    const Ref<platform::Image>& image() const { return m_image; }
    // A different image is kept as a full-colour picture.
    void setImage(Ref<platform::Image> image);
    // Shares m_image with image(): there is one picture slot, and isMaskImage() tells how that
    // picture is to be drawn. Setting a mask image therefore replaces a full-colour one, and the
    // reverse.
    const Ref<platform::Image>& maskImage() const { return m_image; }
    void setMaskImage(Ref<platform::Image> image);
    bool isMaskImage() const { return m_isMaskImage; }
    // A plain store that bypasses setObserved, so observers are not told. The same holds for
    // setDrawShine.
    void setIsMaskImage(bool mask) { m_isMaskImage = mask; }
    bool drawShine() const { return m_drawShine; }
    void setDrawShine(bool shine) { m_drawShine = shine; }

    // ---- state
    void setSelected(bool selected) override;
    void handleTouchUp();
    // Called by the observing machinery in answer to didChangeValueForKey, not by the drawing
    // code. The field already holds its new value by then, so the getters can be read here.
    void observeValueForKeyPath_ofObject_change_context(const std::string& keyPath, platform::Object& object,
        const platform::KeyValueChange& change, void* context) override;

    // ---- geometry
    platform::Rect drawableBounds() const;
    // The result is a Size with width and height, not the point size of the font.
    platform::Size fontSize() const;
    platform::Rect fontRect(bool atBottom) const;
    platform::Rect fontRect() const { return fontRect(true); }
    platform::Size imageSize() const;
    platform::Rect imageRect() const;

    // ---- gradients (made on first use)
    static Ref<platform::Gradient> newGradientWithTopColor_bottomColor(
        const OptionalColor& top, const OptionalColor& bottom);
    // The returned reference does not own the gradient. Don't keep it across a colour change,
    // since invalidateNormalGradient may release the object behind it.
    platform::Gradient& createNormalGradient();
    // Only drops the cached gradient and asks for no redraw. What is on screen stays as it is
    // until the next drawing pass.
    void invalidateNormalGradient() { m_normalGradient = nullptr; }
    platform::Gradient& createSelectedGradient();
    void invalidateSelectedGradient() { m_selectedGradient = nullptr; }
    platform::Gradient& createShineGradient();
    void invalidateShineGradient() { m_shineGradient = nullptr; }
    // Tells whether a gradient is cached at the moment without building one, which
    // createNormalGradient cannot do.
    bool hasNormalGradient() const { return bool(m_normalGradient); }
    bool hasSelectedGradient() const { return bool(m_selectedGradient); }

    // ---- drawing
    void drawRect(const platform::Rect& rect) override;
    void drawNormal_context(platform::GraphicsContext& context);
    void drawSelected_context(platform::GraphicsContext& context);
    void drawLightRect_inContext_withColor(platform::GraphicsContext& context, const OptionalColor& color);
    void drawDarkRect_inContext_withColor(platform::GraphicsContext& context, const OptionalColor& color);
    void clipContext_toRoundedRect(platform::GraphicsContext& context, const platform::Rect& rect);
    void drawGradient_inContext_withRect(
        platform::Gradient& gradient, platform::GraphicsContext& context, const platform::Rect& rect);
    void drawNormalGradientInContext_inRect(platform::GraphicsContext& context, const platform::Rect& rect);
    void drawSelectedGradientInContext_inRect(platform::GraphicsContext& context, const platform::Rect& rect);
    void drawShineGradientInContext_inRect(platform::GraphicsContext& context, const platform::Rect& rect);
    void drawTextInContext_inRect_withColor(
        platform::GraphicsContext& context, const platform::Rect& rect, const OptionalColor& color);
    void drawTextInContext_withColor_withShadow(
        platform::GraphicsContext& context, const OptionalColor& color, const OptionalColor& shadow);
    void drawNormalTextInContext(platform::GraphicsContext& context);
    void drawSelectedTextInContext(platform::GraphicsContext& context);
    void drawImageInContext(platform::GraphicsContext& context);
    void drawImageInContext_rect(platform::GraphicsContext& context, const platform::Rect& rect);
    void drawMaskImageInContext_withColor(platform::GraphicsContext& context, const OptionalColor& color);
    void drawNormalImageInContext(platform::GraphicsContext& context);
    void drawSelectedImageInContext(platform::GraphicsContext& context);
    uint64_t drawCount() const { return m_drawCount; }

    // ---- selection triangle
    void addSelectionTriangle();
    void removeSelectionTriangle();
    // A non-owning pointer: don't keep it past removeSelectionTriangle.
    LSquareTabSelectionTriangle* selectionTriangle() const;
    void layoutSubviews() override;

protected:
    // The setters' common step: the change is announced to observers (the tab itself).
    template <typename T> void setObserved(T& field, T value, const char* key)
    {
        // The announcement comes in a pair around the write: observers may need the old value
        // before it and read the new one after it. Equal values are not filtered out, so setting
        // the same colour twice announces twice. Field and value share the type T, so a float
        // field given the literal 4.0 does not compile, while 4.0f does.
        platform::KeyValueObserving::willChangeValueForKey(*this, key);
        field = std::move(value);
        platform::KeyValueObserving::didChangeValueForKey(*this, key);
    }

private:
    float m_cornerRadius = 0;
    float m_borderWidth = 1.0f;
    OptionalColor m_topColor, m_bottomColor, m_selectedTopColor, m_selectedBottomColor;
    OptionalColor m_borderLight, m_borderDark, m_selectedBorderLight, m_selectedBorderDark;
    std::string m_text;
    Ref<platform::Font> m_font;
    OptionalColor m_textColor, m_textShadow, m_selectedTextColor, m_selectedTextShadow;
    Ref<platform::Image> m_image;
    bool m_isMaskImage = false;
    bool m_drawShine = true;
    // Null means not built yet or invalidated; both cases are treated alike, by building again on
    // the next use.
    Ref<platform::Gradient> m_normalGradient, m_selectedGradient, m_shineGradient;
    uint64_t m_drawCount = 0;
};

// Has a second, light border colour that the triangle lacks. As with the triangle, its values are
// its own and have to be handed over by whoever shows it.
class LSemiCircleTabBackground : public platform::View, public platform::KeyValueObserver {
    QV_DECLARE_CLASS(LSemiCircleTabBackground)
public:
    LSemiCircleTabBackground();
    explicit LSemiCircleTabBackground(const platform::Rect& frame);
    ~LSemiCircleTabBackground() override;

    const std::optional<platform::Color>& color() const { return m_color; }
    void setColor(std::optional<platform::Color> color);
    const std::optional<platform::Color>& borderColor() const { return m_borderColor; }
    void setBorderColor(std::optional<platform::Color> color);
    const std::optional<platform::Color>& borderColorLight() const { return m_borderColorLight; }
    void setBorderColorLight(std::optional<platform::Color> color);
    float borderWidth() const { return m_borderWidth; }
    void setBorderWidth(float width);

    void drawRect(const platform::Rect& rect) override;
    // Accepts an unset colour, so m_color and the border colours can be passed straight in.
    void drawSemiCircleWithRect_inContext_withColor(
        const platform::Rect& rect, platform::GraphicsContext& context, const std::optional<platform::Color>& color);
    void observeValueForKeyPath_ofObject_change_context(const std::string& keyPath, platform::Object& object,
        const platform::KeyValueChange& change, void* context) override;

private:
    std::optional<platform::Color> m_color;
    std::optional<platform::Color> m_borderColor;
    std::optional<platform::Color> m_borderColorLight;
    float m_borderWidth = 0;
};

// Inherits the observed properties, gradients and triangle of the square tab and overrides only
// selection and layout. Both overrides replace behaviour the square tab relies on, so changes
// there have to be checked against this class too.
class LSemiCircleTab : public LSquareTab {
    QV_DECLARE_CLASS(LSemiCircleTab)
public:
    static constexpr int64_t kBackgroundTag = 2000;

    LSemiCircleTab();
    explicit LSemiCircleTab(const platform::Rect& frame);

    // Null until an image view has been set. The tab keeps ownership, so the pointer is good only
    // while that view stays set.
    platform::ImageView* tabImageView() const { return m_tabImageView.get(); }
    void setTabImageView(Ref<platform::ImageView> imageView);
    LSemiCircleTabBackground* tabImageBackground() const;
    void showTabBackground();
    void hideTabBackground();
    void setSelected(bool selected) override;
    void layoutSubviews() override;

private:
    Ref<platform::ImageView> m_tabImageView;
};
