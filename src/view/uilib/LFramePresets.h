#pragma once

// The library's ready-made looks for frames (each sets a fixed list of style properties
// and leaves the rest), the badge number, a dispatcher by type number, a button laid over
// a frame, three factories, and a speech bubble whose outline grows a tail.

#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"

namespace LFramePresets {

void setupAsOKFrame(LFrame& frame);
void setupAsHomeFrame(LFrame& frame);
void setupAsNavigationButton(LFrame& frame);
void setupAsBackButton(LFrame& frame);
void setupAsCancelFrame(LFrame& frame);
void setupAsCancelFrameWithNoImage(LFrame& frame);
void setupAsCloseButton(LFrame& frame);
void setupAsRefreshButton(LFrame& frame);
void setupAsArrowFrame(LFrame& frame);
void setupAsLockedFrame(LFrame& frame);
void setupAsSquareRefreshButton(LFrame& frame);
void setupAsRoundBackButton(LFrame& frame);
void setupAsRoundContinueButton(LFrame& frame);
void setupAsThumbsUpFrame(LFrame& frame);
void setupAsDarkRedFrame(LFrame& frame);
void setupAsPlumThumbsUpFrame(LFrame& frame);
void setupAsPlumThumbsDownFrame(LFrame& frame);
void setupAsBadgeFrame(LFrame& frame, const platform::Color& color);
void setupAsMenuArrowFrame(LFrame& frame);
void setupAsOrangeRectButton(LFrame& frame);
void setupAsActionButton(LFrame& frame);
void setupAsInventoryIconFrame(LFrame& frame);
void setupAsDarkDetailButton(LFrame& frame);
void setupAsGenericTableCellButton(LFrame& frame);
void setupAsTableCellRedButton(LFrame& frame);
void setupAsTableCellGreenButton(LFrame& frame);
void setupAsTableCellGreyButton(LFrame& frame);
// 1 back, 2 home, 3 cancel, 4 close, 5 refresh, 6 round back, 7 round continue,
// 8 thumbs up, 9 plum thumbs up, 10 plum thumbs down, 11 orange, 12 red badge; else OK.
void setupAsGenericType(LFrame& frame, int32_t type);

// Shows n in a badge: one digit keeps it a circle, each further digit widens it to the
// left (the right edge stays); 0 or less hides it.
void refreshBadgeNumber(LFrame& frame, int32_t n);
// A button covering the frame, driving it; the frame holds it as a subview.
LButton& addSimpleButton(LFrame& frame);
Ref<LFrame> refreshFrame();
Ref<LFrame> editFrame();
platform::Rect adjustBoundsForTabbedView(const platform::Rect& rect);

} // namespace LFramePresets

class LSpeechBubbleFrame : public LFrame {
    QV_DECLARE_CLASS(LSpeechBubbleFrame)
public:
    LSpeechBubbleFrame();
    explicit LSpeechBubbleFrame(const platform::Rect& frame);
    bool addedPoints() const { return m_addedPoints; }
    platform::Point pointToPointAt() const { return m_pointAt; }
    // A point of the superview; kept in the bubble's own coordinates. Set before the first drawing.
    void setPointToPointAt(platform::Point point);
    // Completes the outline (the tail), then draws as a frame.
    void drawWithContext(platform::GraphicsContext& context) override;
    void completeOutline();

protected:
    Ref<LFrame> makeEmptyCopy() const override { return makeRef<LSpeechBubbleFrame>(); }

private:
    bool m_addedPoints = false;
    platform::Point m_pointAt;
};

class LShadowBorder : public platform::View {
    QV_DECLARE_CLASS(LShadowBorder)
public:
    LShadowBorder();
    explicit LShadowBorder(const platform::Rect& frame);
    float borderWidth = 2;
    platform::Color borderColor = platform::Color::gray(128.0f / 255);
    int32_t direction = 1; // 1 top, 0 bottom, else the whole area
    // The bar and the shadow's offset for the current direction.
    platform::Rect barRect() const;
    platform::Point shadowOffset() const;
    void drawRect(const platform::Rect& rect) override;
};

class LShadowOverlay : public platform::View {
    QV_DECLARE_CLASS(LShadowOverlay)
public:
    LShadowOverlay();
    explicit LShadowOverlay(const platform::Rect& frame);
    LShadowOverlay(const platform::Rect& frame, int32_t direction);
    int32_t direction() const { return m_direction; }
    void setDirection(int32_t direction);
    const std::optional<platform::Color>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<platform::Color> color);
    const std::optional<platform::Color>& blendColor() const { return m_blendColor; }
    void setBlendColor(std::optional<platform::Color> color);
    Ref<platform::Gradient> createGradient();
    void invalidateGradient() { m_gradient = nullptr; }
    bool pointInside_withEvent(platform::Point point, platform::Event* event) override;
    void drawRect(const platform::Rect& rect) override;

private:
    int32_t m_direction = 0;
    std::optional<platform::Color> m_shadowColor;
    std::optional<platform::Color> m_blendColor;
    Ref<platform::Gradient> m_gradient;
};

class LRoundShadowedImageView : public platform::View {
    QV_DECLARE_CLASS(LRoundShadowedImageView)
public:
    LRoundShadowedImageView();
    explicit LRoundShadowedImageView(const platform::Rect& frame);
    std::optional<platform::Color> borderColor;
    void drawRect(const platform::Rect& rect) override;
};
