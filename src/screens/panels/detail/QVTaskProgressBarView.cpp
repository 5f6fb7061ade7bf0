/*
 * Shows a progress bar with a task button at its right end, and a separate wood panel backdrop.
 * The bar stores no progress of its own: refreshAll asks the delegate for a configuration and
 * copies it into the views. That happens at the end of doOneTimeInit, when the delegate changes
 * and on the game timer's ticks. doOneTimeInit has to run before anything shows, and the
 * destructor takes back the timer and button links it made.
 */
#include "screens/panels/detail/QVTaskProgressBarView.h"

#include "base/core/LGameTimer.h"
#include "base/network/resources/UIImageResources.h"
#include "platform/ui/Colors.h"
#include "view/widgets/QVFramePresets.h"

using namespace platform;
using namespace QVFramePresets;

namespace {

// Turns 0 to 255 channels into fractions, while alpha is already one: (91, 202, 251) becomes about
// (0.36, 0.79, 0.98).
Color barColor(int r, int g, int b, float a = 1)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a };
}

// The task button's width on the bar's right end.
constexpr float kTaskButtonWidth = 104;
// The smallest the progress text shrinks to.
constexpr float kMinimumProgressFontSize = 9;

} // namespace

QV_DEFINE_CLASS(QVTaskProgressBarView, LInvisibleView, builder)
{
    (void)builder;
}

QVTaskProgressBarView::QVTaskProgressBarView() = default;

QVTaskProgressBarView::QVTaskProgressBarView(const Rect& frame)
    : LInvisibleView(frame)
{
}

// The timer is left only if doOneTimeInit joined it. The button frame may outlive the bar, so its
// raw pointer back is cleared.
QVTaskProgressBarView::~QVTaskProgressBarView()
{
    if (m_didOneTimeInit)
        LGameTimer::sharedTimer()->removeTimerListener(*this);
    if (m_taskButtonFrame)
        m_taskButtonFrame->setButtonDelegate(nullptr);
}

// Sizes are taken from the bounds once, so the view needs its final frame before this call.
void QVTaskProgressBarView::doOneTimeInit(const std::string& backgroundImageName)
{
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    setUserInteractionEnabled(true);
    setBackgroundColor(clearColor());
    LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 1.0);

    const Size size = bounds().size;
    // Leaves a gap of 4 before the button. For a width of 300 the bar gets 192 and the button
    // starts at 196; a view narrower than 108 gets a bar of width 0, not a negative one.
    const float barWidth = std::max(size.width - kTaskButtonWidth - 4, 0.0f);
    m_progressBackgroundFrame = makeRef<ImageView>(Rect::make(0, 0, barWidth, size.height));
    m_progressBackgroundFrame->setBackgroundColor(clearColor());
    m_progressBackgroundFrame->setImage(UIImage::assetImageNamed(backgroundImageName));
    addSubview(*m_progressBackgroundFrame);

    m_progressFrame = makeRef<LProgressFrame>(Rect::make(4, 4, std::max(barWidth - 8, 0.0f), size.height - 8));
    // The presets go first so that the transparency and colour set after them win.
    setupAsRQMenuContentFrame(*m_progressFrame);
    setupAsRQBuildingManagementProgressFrame(*m_progressFrame);
    setCompletelyTransparent(*m_progressFrame);
    m_progressFrame->setBackgroundColor(clearColor());
    m_progressFrame->progressColor = barColor(91, 202, 251);
    addSubview(*m_progressFrame);

    m_currentProgressLabel = makeRef<QVFontLabel>(m_progressFrame->frame());
    m_currentProgressLabel->setZFont(LFrame::fontForStyle(8));
    m_currentProgressLabel->setBackgroundColor(clearColor());
    m_currentProgressLabel->setTextAlignment(TextAlignment::Center);
    m_currentProgressLabel->setTextColor(whiteColor());
    // A prompt longer than the bar shrinks to stay whole rather than lose its end.
    m_currentProgressLabel->setAdjustsFontSizeToFitWidth(true);
    m_currentProgressLabel->setMinimumFontSize(kMinimumProgressFontSize);
    addSubview(*m_currentProgressLabel);

    m_taskButtonFrame
        = makeRef<QVButtonFrame>(Rect::make(size.width - kTaskButtonWidth, 0, kTaskButtonWidth, size.height));
    m_taskButtonFrame->setupForInset(Point { 0, 0 });
    m_taskButtonFrame->setButtonDelegate(this);
    m_taskButtonFrame->isShadowed = false;
    addSubview(*m_taskButtonFrame);
    // Shows a delegate set before initialization, whose own refresh was skipped.
    refreshAll();
}

// Setting the same delegate again does not refresh; setting null empties the bar and disables the
// button.
void QVTaskProgressBarView::setDelegate(QVTaskProgressBarViewDelegate* delegate)
{
    if (m_delegate == delegate)
        return;
    m_delegate = delegate;
    refreshAll();
}

void QVTaskProgressBarView::refreshAll()
{
    if (!m_didOneTimeInit)
        return;
    Ref<QVTaskProgressBarView> protect(this);
    std::optional<QVTaskProgressBarConfig> config;
    // The delegate is handed the button frame so it can dress it. With no delegate or no
    // configuration the bar falls back to zero progress, an empty text and a disabled button.
    if (m_delegate)
        config = m_delegate->configure(*m_taskButtonFrame);
    m_progressFrame->setProgress(config ? config->completionPercentage : 0);
    m_currentProgressLabel->setText(config ? config->progressString : std::string());
    // Comes after configure, so the configuration's enabled flag overrides what the delegate did
    // to the button's state.
    m_taskButtonFrame->enableButton(config && config->enabled);
    m_progressFrame->setNeedsDisplay();
}

void QVTaskProgressBarView::buttonClicked(QVButtonFrame& frame)
{
    Ref<QVTaskProgressBarView> protect(this);
    if (&frame == m_taskButtonFrame.get() && m_delegate)
        m_delegate->taskBoostRequested();
}

void QVTaskProgressBarView::timerFired(float)
{
    refreshAll();
}

void QVTaskProgressBarView::setProgressLabelColor(const Color& color)
{
    if (m_currentProgressLabel)
        m_currentProgressLabel->setTextColor(color);
}

// ---- backdrop

QV_DEFINE_CLASS(QVTaskBackdropView, LInvisibleView, builder)
{
    (void)builder;
}

// Only the first call counts: a later one with another value of dark changes nothing.
void QVTaskBackdropView::oneTimeInit(bool dark)
{
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    setBackgroundColor(clearColor());
    setFrame(Rect::make(0, 0, 480, 320));
    m_woodPanelImageView = makeRef<ImageView>(Rect::make(26, 247, 428, 73));
    m_woodPanelImageView->setImage(UIImage::assetImageNamed("HUD_BusinessSelectPanel"));
    m_woodPanelImageView->setUserInteractionEnabled(true);
    addSubview(*m_woodPanelImageView);
    m_overlayView = makeRef<LFrame>(Rect::make(19, 15, 304, 125));
    m_overlayView->setCornerRadius(6);
    m_overlayView->setUserInteractionEnabled(true);
    // Dark gives black at about 0.39 opacity (100 / 255); otherwise the overlay is fully clear but
    // still has interaction enabled.
    m_overlayView->setFrameBackgroundColor(Color { 0, 0, 0, dark ? 100 / 255.0f : 0 });
    m_woodPanelImageView->addSubview(*m_overlayView);
}
