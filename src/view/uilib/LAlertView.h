#pragma once

// A titled alert panel drawn from style-drawn frames, for layout files: a green outer
// panel with a title bar, an optional header picture at the top left and a darker content
// area. The look is built when the layout has made the view (awakeFromNib), from the
// frame the layout gave it.

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <string>

class LFrame;

class LAlertView : public platform::View {
    QV_DECLARE_CLASS(LAlertView)
public:
    LAlertView();
    ~LAlertView() override;

    void awakeFromNib() override;
    // Builds the four frames over the view's current bounds.
    void initWithCoder();

    std::string title() const;
    void setTitle(const std::string& title);
    // Puts the picture in the header frame (which takes its size) and moves the title
    // right of it; none takes it away.
    void setImage(Ref<platform::Image> image);
    void setRightMargin(int32_t margin);
    int32_t rightMargin() const { return m_rightMargin; }
    void updateTitleFrame();

    LFrame* outerFrame() const { return m_outerFrame.get(); }
    LFrame* titleFrame() const { return m_titleFrame.get(); }
    LFrame* headerImageView() const { return m_headerImageView.get(); }
    LFrame* innerFrame() const { return m_innerFrame.get(); }

private:
    Ref<LFrame> m_outerFrame;
    Ref<LFrame> m_titleFrame;
    Ref<LFrame> m_headerImageView;
    Ref<LFrame> m_innerFrame;
    int32_t m_rightMargin = 5;
};
