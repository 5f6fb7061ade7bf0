/*
 * A view that covers others with a message and swallows their touches; its text lives in the
 * label, not in a copy.
 */
#pragma once

#include "platform/ui/View.h"
#include "view/uilib/QVFontLabel.h"

#include <string>

class LBlockingOverlay : public platform::View {
    QV_DECLARE_CLASS(LBlockingOverlay)
public:
    LBlockingOverlay();
    explicit LBlockingOverlay(const platform::Rect& frame);
    const std::string& text() const { return m_label->text(); }
    void setText(const std::string& text) { m_label->setText(text); }
    const Ref<QVFontLabel>& textLabel() const { return m_label; }
    /* Only swaps the reference and leaves the subviews alone. Null is not allowed: the text
       accessors and layoutSubviews use the label unchecked. */
    void setTextLabel(Ref<QVFontLabel> label) { m_label = std::move(label); }
    void layoutSubviews() override;
    platform::View* hitTest_withEvent(platform::Point point, platform::Event* event) override;

private:
    void setup();
    Ref<QVFontLabel> m_label;
};
