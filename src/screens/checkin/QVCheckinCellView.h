#pragma once

// One place in the check-in screen's list (the layout "QVCheckinCellView"): the place's
// name over its category's building picture, and a check-in button that tells the list's
// owner. The cell finds its parts by tag.

#include "uilib/LFrame.h"

#include <functional>

class QVPlace;
class QVButtonFrame;

class QVCheckinCellView : public LFrame {
    QV_DECLARE_CLASS(QVCheckinCellView)
public:
    enum Tag : int64_t { kCardTag = 1, kImageTag = 2, kNameTag = 3, kButtonTag = 4 };

    QVCheckinCellView();
    explicit QVCheckinCellView(const platform::Rect& frame);

    void configureForPlace(QVPlace& place);
    void setBuyClicked(std::function<void()> block) { m_buyClicked = std::move(block); }
    QVButtonFrame* buyButtonFrame() const;
    const std::string& placeName() const { return m_placeName; }

private:
    std::function<void()> m_buyClicked;
    std::string m_placeName;
    uint64_t m_configuration = 0;
};
