#pragma once

// A control with a title, an image and a background image per state. A look not set
// for a state falls back to the normal state's. The title label and image view are
// subviews laid out centred (image left of the title) within the content insets.
// Custom buttons draw only what they are given; rounded-rectangle buttons draw a
// white rounded panel under it. A highlighted or disabled button dims its image
// when asked to, and may glow where it is touched.

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"

#include <map>
#include <string>

namespace platform {

enum class ButtonType : int32_t { Custom = 0, RoundedRect = 1 };

struct EdgeInsets {
    float top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

class Button : public Control {
    QV_DECLARE_CLASS(Button)
public:
    Button();
    explicit Button(const Rect& frame);
    static Ref<Button> buttonWithType(ButtonType type);

    ButtonType buttonType() const { return m_type; }
    void setButtonType(ButtonType type);
    int32_t buttonTypeValue() const { return int32_t(m_type); }
    void setButtonTypeValue(int32_t type) { setButtonType(type == 1 ? ButtonType::RoundedRect : ButtonType::Custom); }

    // Per-state looks
    void setTitle_forState(const std::string& title, uint32_t state);
    std::string titleForState(uint32_t state) const;
    void setTitleColor_forState(const Color& color, uint32_t state);
    Color titleColorForState(uint32_t state) const;
    void setImage_forState(Ref<Image> image, uint32_t state);
    Ref<Image> imageForState(uint32_t state) const;
    // A stretchable background (an image with caps) keeps its caps; a plain one is stretched whole.
    void setBackgroundImage_forState(Ref<Image> image, uint32_t state);
    void setStretchableBackgroundImage_forState(Ref<StretchableImage> image, uint32_t state);
    Ref<Image> backgroundImageForState(uint32_t state) const;

    // What shows now
    std::string currentTitle() const { return titleForState(state()); }
    Ref<Image> currentImage() const { return imageForState(state()); }
    Ref<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }
    // The normal-state title, for layout files.
    std::string title() const { return titleForState(ControlStateNormal); }
    void setTitle(const std::string& title) { setTitle_forState(title, ControlStateNormal); }

    Label& titleLabel() { return *m_titleLabel; }
    ImageView& imageView() { return *m_imageView; }

    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return m_adjustsImageWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool adjusts);
    bool showsTouchWhenHighlighted() const { return m_showsTouchWhenHighlighted; }
    void setShowsTouchWhenHighlighted(bool shows);
    EdgeInsets contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(EdgeInsets insets);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

protected:
    void stateDidChange() override;

private:
    struct Looks {
        std::optional<std::string> title;
        std::optional<Color> titleColor;
        Ref<Image> image;
        Ref<Image> backgroundImage;
    };
    const Looks* looksFor(uint32_t state) const;
    template <typename F> auto lookup(uint32_t state, F field) const;
    void refreshContent();

    ButtonType m_type = ButtonType::Custom;
    std::map<uint32_t, Looks> m_looks;
    Ref<Label> m_titleLabel;
    Ref<ImageView> m_imageView;
    bool m_adjustsImageWhenHighlighted = true;
    bool m_adjustsImageWhenDisabled = true;
    bool m_showsTouchWhenHighlighted = false;
    EdgeInsets m_contentEdgeInsets;
};

} // namespace platform
