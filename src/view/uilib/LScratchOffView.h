#pragma once

// A top image over a bottom image; a finger erases the top along its path with a
// round 40-point brush, like a scratch card. The first enabled touch after creation or
// `reset` announces the reveal; the cells of a coarse grid that strokes crossed are
// recorded (row-major, 1 for a crossed cell) for whoever wants to judge the coverage.
//
//   scratch->setTopView(*cover);  scratch->setBottomView(*prize);
//   scratch->setNumWidthSegments(4);  scratch->setNumHeightSegments(3);
//   scratch->setEnabled(true);
//
// Main thread only.

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <vector>

class LScratchOffView;

// Both messages must be answered; a null delegate ignores them.
class LScratchOffViewDelegate {
public:
    virtual ~LScratchOffViewDelegate() = default;
    virtual void startedScratching(LScratchOffView& view) = 0;
    virtual void bottomViewRevealed(LScratchOffView& view) = 0;
};

class LScratchOffView : public platform::View {
    QV_DECLARE_CLASS(LScratchOffView)
public:
    static constexpr float kBrushWidth = 40;

    LScratchOffView();
    explicit LScratchOffView(const platform::Rect& frame);

    // The view's layer rendered at scale 1 becomes the cover (and its saved copy).
    void setTopView(platform::View& view);
    void setBottomView(platform::View& view);
    void setNumWidthSegments(int32_t count);
    void setNumHeightSegments(int32_t count);
    int32_t numWidthSegments() const { return m_columns; }
    int32_t numHeightSegments() const { return m_rows; }
    void refreshScratchBitmask();
    void reset();
    void updateScratchOffWithLastPoint_andCurrentPoint(platform::Point last, platform::Point current);

    void drawRect(const platform::Rect& rect) override;
    void touchesBegan_withEvent(const platform::TouchSet& touches, platform::Event* event) override;
    void touchesMoved_withEvent(const platform::TouchSet& touches, platform::Event* event) override;

    LScratchOffViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(LScratchOffViewDelegate* delegate) { m_delegate = delegate; }
    const Ref<platform::Image>& topImage() const { return m_topImage; }
    void setTopImage(Ref<platform::Image> image) { m_topImage = std::move(image); }
    const Ref<platform::Image>& savedTopImage() const { return m_savedTopImage; }
    void setSavedTopImage(Ref<platform::Image> image) { m_savedTopImage = std::move(image); }
    const Ref<platform::Image>& bottomImage() const { return m_bottomImage; }
    void setBottomImage(Ref<platform::Image> image) { m_bottomImage = std::move(image); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool revealed() const { return m_revealed; }
    void setRevealed(bool revealed) { m_revealed = revealed; }
    const platform::Rect& detectionFrame() const { return m_detectionFrame; }
    // Keeps the grid as it is.
    void setDetectionFrame(const platform::Rect& frame) { m_detectionFrame = frame; }
    const std::vector<uint8_t>& scratchBitmask() const { return m_bitmask; }
    int32_t scratchBitmaskSize() const { return int32_t(m_bitmask.size()); }

private:
    void markCells(platform::Point from, platform::Point to);
    Ref<platform::Image> renderView(platform::View& view) const;

    LScratchOffViewDelegate* m_delegate = nullptr;
    Ref<platform::Image> m_topImage;
    Ref<platform::Image> m_savedTopImage;
    Ref<platform::Image> m_bottomImage;
    bool m_enabled = false;
    bool m_revealed = false;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    platform::Rect m_detectionFrame;
    std::vector<uint8_t> m_bitmask;
};
