#pragma once

// More ready-made table cells: one hosting a style-drawn frame of a set size and place,
// a loading panel with a spinner, a label with an editable text field beside it, and a
// cell background that fades to a bottom colour over its last 30 points between two
// border lines.

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeyValueObserving.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <optional>
#include <string>
#include <vector>

class LFrame;

class LFrameTableViewCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(LFrameTableViewCell)
public:
    // The vertical inset that means "centred vertically".
    static constexpr float kCentredVertically = 4294967296.0f;

    LFrameTableViewCell();
    LFrameTableViewCell(platform::TableViewCellStyle style, const std::string& identifier);
    ~LFrameTableViewCell() override;

    LFrame* contentFrame() const { return m_contentFrame.get(); }
    // Each setter asks for a new layout only when the value changes.
    platform::Size frameSize() const { return m_frameSize; }
    void setFrameSize(platform::Size size);
    float frameHorizontalInset() const { return m_frameHorizontalInset; }
    void setFrameHorizontalInset(float inset);
    float frameVerticalInset() const { return m_frameVerticalInset; }
    void setFrameVerticalInset(float inset);

    void layoutSubviews() override;

private:
    void build();

    Ref<LFrame> m_contentFrame;
    platform::Size m_frameSize { 52, 52 };
    float m_frameHorizontalInset = 0;
    float m_frameVerticalInset = kCentredVertically;
};

class LLoadingCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(LLoadingCell)
public:
    static constexpr int32_t kBackgroundTag = 200;
    static constexpr int32_t kIndicatorTag = 100;

    LLoadingCell();
    LLoadingCell(platform::TableViewCellStyle style, const std::string& identifier);
    LFrame* loadingBackground() const;
    platform::ActivityIndicatorView* activityIndicator() const;
    void layoutSubviews() override;

private:
    void build();
};

class LTextFieldCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(LTextFieldCell)
public:
    LTextFieldCell();
    // The style is ignored: the cell has the default style.
    LTextFieldCell(platform::TableViewCellStyle style, const std::string& identifier);
    platform::TextField* textField() const { return m_textField.get(); }
    // The text label's text size within the content width less 10 points; zero without text.
    platform::Size labelSize();
    void layoutSubviews() override;

private:
    void build();

    Ref<platform::TextField> m_textField;
};

class LEmbossGradientCellView : public platform::View, public platform::KeyValueObserver {
    QV_DECLARE_CLASS(LEmbossGradientCellView)
public:
    LEmbossGradientCellView();
    explicit LEmbossGradientCellView(const platform::Rect& frame);
    ~LEmbossGradientCellView() override;

    // Changing any of the five redraws the view; the two fill colours also drop the gradient.
    const std::optional<platform::Color>& topColor() const { return m_topColor; }
    void setTopColor(std::optional<platform::Color> color) { setObserved(m_topColor, color, "topColor"); }
    const std::optional<platform::Color>& bottomColor() const { return m_bottomColor; }
    void setBottomColor(std::optional<platform::Color> color) { setObserved(m_bottomColor, color, "bottomColor"); }
    const std::optional<platform::Color>& topBorderColor() const { return m_topBorderColor; }
    void setTopBorderColor(std::optional<platform::Color> color)
    {
        setObserved(m_topBorderColor, color, "topBorderColor");
    }
    const std::optional<platform::Color>& bottomBorderColor() const { return m_bottomBorderColor; }
    void setBottomBorderColor(std::optional<platform::Color> color)
    {
        setObserved(m_bottomBorderColor, color, "bottomBorderColor");
    }
    float borderWidth() const { return m_borderWidth; }
    void setBorderWidth(float width) { setObserved(m_borderWidth, width, "borderWidth"); }

    // The cached gradient, made on first drawing; none until then or after a fill colour changed.
    platform::Gradient* gradient() const { return m_gradient.get(); }
    void createGradient();
    void invalidateGradient() { m_gradient = nullptr; }

    static const std::vector<std::string>& propertiesRequiringRedraw();
    static const std::vector<std::string>& propertiesInvalidatingGradient();
    static std::vector<std::string> propertiesToListenTo();

    void drawRect(const platform::Rect& rect) override;
    void observeValueForKeyPath_ofObject_change_context(const std::string& keyPath, platform::Object& object,
        const platform::KeyValueChange& change, void* context) override;

private:
    template <typename T> void setObserved(T& field, T value, const char* key)
    {
        platform::KeyValueObserving::willChangeValueForKey(*this, key);
        field = std::move(value);
        platform::KeyValueObserving::didChangeValueForKey(*this, key);
    }
    void listen();

    std::optional<platform::Color> m_topColor, m_bottomColor, m_topBorderColor, m_bottomBorderColor;
    float m_borderWidth = 0;
    Ref<platform::Gradient> m_gradient;
};
