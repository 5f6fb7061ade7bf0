/*
 * Declares a view that owns its frame pieces and caches its drawing resources, and a controller
 * that holds such a view beside the screen it wraps. Both classes carry the same appearance
 * settings, each in its own fields, so a value can exist in the controller, in the card, or in
 * both. Colours are optional throughout, which keeps "not set" distinct from a transparent colour.
 * Subviews, accessory, gradient and path are held through Ref, while the accessors hand out plain
 * references or pointers that do not extend any lifetime.
 */
#pragma once

// A card: a rounded header strip (the topper) with a title and an optional accessory
// view, coloured bars around a content area, and one soft drop shadow around the whole
// silhouette. The card lays itself out over its superview's bounds, 10 points of shadow
// room on every side being the caller's to give (LShadowedCardController does).
// LShadowedCardController wraps another screen controller, showing its view in the
// card's content area and passing appearance messages on.
//
//   auto card = makeRef<LShadowedCardController>(*inner);
//   card->setBorderWidth(4);  card->setTabHeight(40);  card->setCardTitle("Pets");
//
// Main thread only.

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LViewController.h"

#include <optional>
#include <string>

// The frame is built from separate border views around a content view, while the header is painted
// by the card itself in drawRect. The gradient and the header path are cached between draws and
// can be dropped one at a time.
class LShadowedCardView : public platform::View {
    QV_DECLARE_CLASS(LShadowedCardView)
public:
    static constexpr const char* kTitleFontName = "TrebuchetMS-Bold";
    static constexpr float kTitleFontSize = 20;

    LShadowedCardView();
    explicit LShadowedCardView(const platform::Rect& frame);

    using OptionalColor = std::optional<platform::Color>;
    // Returns the stored optional by reference, so test it before dereferencing; it is empty until
    // a colour is set.
    const OptionalColor& borderColor() const { return m_borderColor; }
    void setBorderColor(OptionalColor color);
    const OptionalColor& topColor() const { return m_topColor; }
    void setTopColor(OptionalColor color);
    const OptionalColor& bottomColor() const { return m_bottomColor; }
    void setBottomColor(OptionalColor color);
    const OptionalColor& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(OptionalColor color);
    float borderWidth() const { return m_borderWidth; }
    void setBorderWidth(float width);
    float tabHeight() const { return m_tabHeight; }
    void setTabHeight(float height);
    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float radius);
    // Null when there is no accessory. The pointer is borrowed from the card's Ref, so do not keep
    // it across a later setAccessoryView.
    platform::View* accessoryView() const { return m_accessoryView.get(); }
    void setAccessoryView(Ref<platform::View> view);
    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);

    // This accessor and the four after it dereference their Ref without a check, so all five views
    // must exist before any of them is asked for.
    LShadowBorder& topBorder() const { return *m_topBorder; }
    LShadowBorder& bottomBorder() const { return *m_bottomBorder; }
    platform::View& leftBorder() const { return *m_leftBorder; }
    platform::View& rightBorder() const { return *m_rightBorder; }
    platform::View& contentView() const { return *m_contentView; }
    const platform::Rect& innerBounds() const { return m_innerBounds; }

    void refreshColors();
    // Returns a reference to a gradient whose owner is the card, not the caller.
    platform::Gradient& createGradient();
    // Empties the cache, after which hasGradient reports false. A reference taken earlier from
    // createGradient must not be used beyond this point unless another Ref keeps the gradient
    // alive.
    void killGradient() { m_gradient = nullptr; }
    bool hasGradient() const { return bool(m_gradient); }
    platform::Path& createTopperPath();
    // The same lifetime rule applies to the path returned by createTopperPath.
    void killTopperPath() { m_topperPath = nullptr; }

    void layoutSubviews() override;
    void drawRect(const platform::Rect& rect) override;
    void drawTop_inContext(const platform::Rect& topper, platform::GraphicsContext& context);
    void drawText_inTopper_inContext(
        const std::string& text, const platform::Rect& topper, platform::GraphicsContext& context);
    // Where the title goes in the header rectangle: its measured, tail-truncated size,
    // centred vertically in the header below the outline, left of the accessory.
    platform::Rect titleRectInTopper(const std::string& text, const platform::Rect& topper) const;
    // The header rectangle of the current layout.
    platform::Rect topperRect() const;

private:
    Ref<LShadowBorder> m_topBorder;
    Ref<LShadowBorder> m_bottomBorder;
    Ref<platform::View> m_leftBorder;
    Ref<platform::View> m_rightBorder;
    Ref<platform::View> m_contentView;
    OptionalColor m_borderColor, m_topColor, m_bottomColor, m_strokeColor;
    // The three measures start at zero, so a new card has no border thickness, header height or
    // rounding until they are set.
    float m_borderWidth = 0;
    float m_tabHeight = 0;
    float m_cornerRadius = 0;
    Ref<platform::View> m_accessoryView;
    std::string m_title;
    Ref<platform::Gradient> m_gradient;
    Ref<platform::Path> m_topperPath;
    platform::Rect m_innerBounds;
};

// Keeps the wrapped controller and the card view alive through its own Refs. Either may be absent,
// which is why their accessors return pointers.
class LShadowedCardController : public LViewController {
    QV_DECLARE_CLASS(LShadowedCardController)
public:
    LShadowedCardController();
    explicit LShadowedCardController(LViewController& controller);

    void loadView() override;
    void viewDidLoad() override;
    void resetIBOutlets() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    LViewController* controller() const { return m_controller.get(); }
    void setCurrentController(LViewController& controller);
    // The outgoing controller may be null, as when nothing was shown before, but the incoming one
    // is a reference and has to exist. The content view swap below follows the same pattern.
    void swapVisibleController_withController(LViewController* old, LViewController& replacement);
    void swapContentView_withView(platform::View* old, platform::View& replacement);
    // Check for null before use, since the controller can exist without holding a card view.
    LShadowedCardView* cardView() const { return m_cardView.get(); }

    using OptionalColor = std::optional<platform::Color>;
    const OptionalColor& borderColor() const { return m_borderColor; }
    void setBorderColor(OptionalColor color);
    const OptionalColor& topColor() const { return m_topColor; }
    void setTopColor(OptionalColor color);
    const OptionalColor& bottomColor() const { return m_bottomColor; }
    void setBottomColor(OptionalColor color);
    const OptionalColor& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(OptionalColor color);
    float borderWidth() const { return m_borderWidth; }
    void setBorderWidth(float width);
    float tabHeight() const { return m_tabHeight; }
    void setTabHeight(float height);
    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float radius);
    platform::View* accessoryView() const { return m_accessoryView.get(); }
    void setAccessoryView(Ref<platform::View> view);
    const std::string& cardTitle() const { return m_cardTitle; }
    void setCardTitle(const std::string& title);

private:
    Ref<LViewController> m_controller;
    Ref<LShadowedCardView> m_cardView;
    // The controller's own copies of the card settings, which can be stored while m_cardView is
    // empty. The getters above read these fields and not the card, so a value set directly through
    // cardView() does not show up here.
    OptionalColor m_borderColor, m_topColor, m_bottomColor, m_strokeColor;
    float m_borderWidth = 0;
    float m_tabHeight = 0;
    float m_cornerRadius = 0;
    Ref<platform::View> m_accessoryView;
    std::string m_cardTitle;
};
