#pragma once

// The UI library's style-drawn view: a view that paints itself from style properties
// (outline, border or bevel, backgrounds and gradients, an inner panel, an image, text
// in one of the text styles, shine, pressed highlight, shadow), drawn grey while
// disabled, rendered into an image, animated by keyed scale, alpha and translation
// (LFrameAnimation.h), hit only inside its last drawn outline, or the one it is about to
// be drawn with.
//
// Setters only store, except where noted: the caller asks for a redraw once after
// setting a look, so a screen that changes one number redraws one frame.

#include "platform/graphics/ZFont.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"
#include "view/uilib/LFrameTextStyle.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

class LFrameAnimationContext;

inline float midX(const platform::Rect& r)
{
    return r.origin.x + r.size.width / 2;
}
inline float midY(const platform::Rect& r)
{
    return r.origin.y + r.size.height / 2;
}

// Placement bits of text and images: 2 left, 4 right (without 2), else centred
// horizontally; 8 top, 16 bottom (without 8), else centred vertically.
using LFrameJustification = uint32_t;
enum : LFrameJustification {
    LFrameJustificationLeft = 2,
    LFrameJustificationRight = 4,
    LFrameJustificationTop = 8,
    LFrameJustificationBottom = 16,
};

using LFrameGradientType = int32_t; // 0 vertical, 1 horizontal, 2 radial

class LFrameGradientInfo final : public platform::Object {
public:
    LFrameGradientType gradientType = 0;
    std::optional<platform::Color> startColor;
    std::optional<platform::Color> endColor;
    float gradientColorChangeStart = 0;
    float gradientColorChangeEnd = 1;
    float gradientFillStart = 0;
    float gradientFillEnd = 1;

    void drawInContext_inRect(platform::GraphicsContext& context, const platform::Rect& rect) const;
};

class LFrame : public platform::View {
    QV_DECLARE_CLASS(LFrame)
public:
    LFrame();
    explicit LFrame(const platform::Rect& frame);
    ~LFrame() override;
    static Ref<LFrame> frameWithFrame(const platform::Rect& frame) { return makeRef<LFrame>(frame); }

    void commonInit();
    void setupInitialState();
    void awakeFromNib() override;
    // A new frame of the same class with the listed style properties copied.
    Ref<LFrame> copy() const;

    // ---- outline
    float cornerRadius = 0;
    void setCornerRadius(float radius);
    bool isOval() const { return m_isOval; }
    void setIsOval(bool oval);
    const std::vector<platform::Point>& points() const { return m_points; }
    const std::vector<bool>& cornersRounded() const { return m_cornersRounded; }
    std::vector<platform::Point>& mutablePoints() { return m_points; }
    std::vector<bool>& mutableCornersRounded() { return m_cornersRounded; }
    void addPoint_isRounded(platform::Point point, bool rounded);
    void clearPoints();
    float borderInset = 0;

    // ---- border, backgrounds, shadow
    float borderWidth = 0;
    std::optional<platform::Color> borderColor;
    std::optional<platform::Color> borderColorLight;
    int32_t strokeStyle = 0;
    const std::optional<platform::Color>& frameBackgroundColor() const { return m_frameBackgroundColor; }
    void setFrameBackgroundColor(std::optional<platform::Color> color); // redraws on change
    LFrameGradientInfo& gradient(); // made on first access
    bool hasGradient() const { return bool(m_gradient); }
    void clearGradient() { m_gradient = nullptr; }
    std::optional<platform::Color> innerFrameBackgroundColor;
    std::optional<platform::Color> innerBorderColor;
    LFrameGradientInfo& innerGradient();
    bool hasInnerGradient() const { return bool(m_innerGradient); }
    platform::Point innerFrameInset;
    bool isShadowed = false;
    platform::Color shadowColor { 0, 0, 0, 200.0f / 255 };
    float shadowWidth = 4;
    platform::Size shadowOffset;

    // ---- text
    const std::string& text() const { return m_text; }
    void setText(const std::string& text); // redraws when different
    std::optional<platform::Color> textColor;
    std::optional<platform::Color> textOutlineColor;
    std::optional<platform::Color> textEmbossColor;
    platform::Point textEmbossOffset { 0, 1 };
    LFrameTextStyle textStyle = 0;
    float textSize = 0;
    LFrameJustification textJustification = 0;
    int32_t textHorizontalInset = 0;
    int32_t textVerticalInset = 0;
    int32_t textHorizontalMargin = 0;
    int32_t textVerticalMargin = 0;
    int32_t textMaxLines = 0;
    bool clipText = false;

    // ---- image
    const Ref<platform::Image>& image() const { return m_image; }
    // Replaces a different image (with `updateDefault` it also becomes the default image;
    // with `resizeOnLoad` a new image sizes the view); redraws in every case, also for the
    // same image.
    void setImage_updateDefault(Ref<platform::Image> image, bool updateDefault);
    void setImage(Ref<platform::Image> image) { setImage_updateDefault(std::move(image), true); }
    Ref<platform::Image> defaultImage;
    Ref<platform::Image> errorImage;
    // Shows the default (error) image; without `force` nothing happens, and false is
    // returned, when there is none or it already shows. With `force` a missing one clears
    // the image.
    bool showDefaultImage(bool force = false);
    bool showErrorImage(bool force = false);
    // Sizes the view to the image's size in points, keeping its origin; nothing without one.
    void updateFrameForImage(const platform::Image* image);
    LFrameJustification imageJustification = 0;
    float imageAlpha = 1;
    float imageHorizontalInset = 0;
    float imageVerticalInset = 0;
    float imageWidthScale = 0;
    float imageHeightScale = 0;
    platform::Size imageSize;
    float imageScaleMax = std::numeric_limits<float>::max();
    bool scaleImage = false;
    bool keepImageProportions = false;
    bool tiled = false;
    bool isTiled() const { return tiled; }
    platform::Rect tileSize;
    bool drawImageAsMask = false;
    std::optional<platform::Color> imageMaskColor;
    std::optional<platform::Color> imageMaskEmbossColorLight;
    std::optional<platform::Color> imageMaskEmbossColorDark;
    platform::Size imageSizePoints() const;

    // ---- shine, highlight, grey, animation base
    bool hasCurvedShine = false;
    bool hasHalfShine = false;
    int32_t shineVerticalOffset = 0;
    bool drawButtonHighlight = false;
    void setDrawButtonHighlight(bool on) { drawButtonHighlight = on; }
    bool useImageAsHighlight = false;
    bool grayed = false;
    bool getGrayed() const { return grayed; }
    void setGrayed(bool on); // redraws on change
    int32_t baseScale = 100;
    int32_t baseAlpha = 100;
    platform::Point baseTranslation;
    void setBaseScale(int32_t scale) { baseScale = scale; }

    // ---- drawing
    platform::Rect effectiveBounds() const;
    // Moves the view's centre by the offset.
    void offsetCenter(platform::Point offset);
    // The outline of the drawable area; also kept as the shape for hit tests.
    Ref<platform::Path> drawAndUpdateWithPath();
    // The outline the frame's look has now, not kept.
    Ref<platform::Path> outlinePath() const;
    const Ref<platform::Path>& shapePath() const { return m_shapePath; }
    void drawRect(const platform::Rect& rect) override;
    // The whole look into a context (view coordinates).
    virtual void drawWithContext(platform::GraphicsContext& context);
    void drawBorder_withPath(platform::GraphicsContext& context, const platform::Path& path);
    void drawBackgroundColor_withPath(platform::GraphicsContext& context, const platform::Path& path);
    void drawGradient_withPath(platform::GraphicsContext& context, const platform::Path& path);
    void drawInnerBackgroundColor_withPath(platform::GraphicsContext& context, const platform::Path& path);
    void drawImage_withPath(platform::GraphicsContext& context, const platform::Path& path);
    void drawTextInContext_inRect(platform::GraphicsContext& context, const platform::Rect& rect);
    void drawShine_withPath(platform::GraphicsContext& context, const platform::Path& path);
    void drawButtonHighlight_withPath(platform::GraphicsContext& context, const platform::Path& path);
    bool isEmptyInTheMiddle() const;
    // Grey copies (straight RGBA pixels; alpha kept). Both byte orders give the same
    // result on this platform's images, whose pixels are always red, green, blue, alpha.
    static Ref<platform::Image> newGrayImageFromImage(const platform::Image& image);
    static Ref<platform::Image> newGrayImageFromImage40(const platform::Image& image);
    // The frame and its direct frame subviews at the screen's scale.
    Ref<platform::Image> generateImage();
    // Counts drawings (benchmarks and the redraw-only-when-asked tests).
    uint64_t drawCount() const { return m_drawCount; }

    bool pointInside_withEvent(platform::Point point, platform::Event* event) override;

    // ---- spinner
    void showActivityIndicator();
    void hideActivityIndicator();
    bool showingActivityIndicator() const { return m_spinner != nullptr; }
    bool darkActivityIndicator() const { return m_darkActivityIndicator; }
    void setDarkActivityIndicator(bool dark);
    bool resizeOnLoad = false; // a new image set sizes the view to it
    void layoutSubviews() override;
    static void assertMainThread(const char* message = "LFrame changes are main thread only");

    // ---- fonts of the text styles
    static Ref<platform::ZFont> fontForStyle_withSize(LFrameTextStyle style, float size);
    static Ref<platform::ZFont> fontForStyle(LFrameTextStyle style);
    Ref<platform::ZFont> getFont() const;
    // An empty text is no text: nothing is drawn and the size is zero. Under the system-font
    // fallback both measure and draw with the platform font of the font's family and size.
    static platform::Size sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        const std::string& text, const platform::ZFont& font, platform::Size size, platform::LineBreakMode mode);
    static platform::Size drawText_inRect_withZFont_lineBreakMode_alignment(platform::GraphicsContext& context,
        const std::string& text, const platform::Rect& rect, const platform::ZFont& font, platform::LineBreakMode mode,
        platform::TextAlignment alignment);

    // ---- animations (LFrameAnimation.cpp)
    void animateWithContext(LFrameAnimationContext& context);
    void stopAllAnimations();
    void animFinished_finished_userInfo(
        platform::Animation& animation, bool finished, const std::map<std::string, Ref<platform::Object>>& info);

protected:
    // A new frame of this frame's own class (through its class record), made as `init` makes it.
    virtual Ref<LFrame> makeEmptyCopy() const;

private:
    void drawImageHighlight(platform::GraphicsContext& context);
    platform::Rect placeImage(platform::Size size, const platform::Rect& area) const;

    bool m_isOval = false;
    std::vector<platform::Point> m_points;
    std::vector<bool> m_cornersRounded;
    std::optional<platform::Color> m_frameBackgroundColor;
    Ref<LFrameGradientInfo> m_gradient;
    Ref<LFrameGradientInfo> m_innerGradient;
    std::string m_text;
    Ref<platform::Image> m_image;
    Ref<platform::Path> m_shapePath;
    Ref<platform::ActivityIndicatorView> m_spinner;
    bool m_darkActivityIndicator = false;
    uint64_t m_drawCount = 0;
};
