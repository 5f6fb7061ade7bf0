#pragma once

// A bar across the top of a screen with a title. Screens only hold one as an outlet
// of their layout file; it draws its gradient and title and nothing more.

#include "platform/ui/Label.h"

namespace platform {

class NavigationBar : public View {
    QV_DECLARE_CLASS(NavigationBar)
public:
    NavigationBar();
    explicit NavigationBar(const Rect& frame);

    const std::string& title() const { return m_titleLabel->text(); }
    void setTitle(const std::string& title) { m_titleLabel->setText(title); }
    const std::optional<Color>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<Color> color);

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;

private:
    Ref<Label> m_titleLabel;
    std::optional<Color> m_tintColor;
};

} // namespace platform
