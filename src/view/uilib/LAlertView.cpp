/*
 * Assembles an alert panel from four frames, with the title, picture and content frames as
 * children of the outer one. initWithCoder creates them from the current bounds, and until then
 * the setters have nothing to write to. Later changes of picture or right margin go through
 * updateTitleFrame, which lays out the title again. The title text and picture are kept in their
 * frames rather than in this class.
 */
#include "view/uilib/LAlertView.h"

#include "view/uilib/LFrame.h"

#include "platform/ui/Colors.h"

#include <cmath>

using platform::Color;
using platform::Rect;

namespace {

Color alertRGB(int r, int g, int b)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, 1 };
}

// Title placement: centred both ways, or left and centred vertically beside a picture.
constexpr LFrameJustification kTitleCentred = 33;
constexpr LFrameJustification kTitleLeft = 34;
constexpr int32_t kTitleHeight = 60;

} // namespace

QV_DEFINE_CLASS(LAlertView, platform::View, builder)
{
}

LAlertView::LAlertView() = default;

LAlertView::~LAlertView()
{
    // The frame exists only once the panel has been built, hence the check.
    if (m_outerFrame)
        m_outerFrame->removeFromSuperview();
}

void LAlertView::awakeFromNib()
{
    platform::View::awakeFromNib();
    initWithCoder();
}

void LAlertView::initWithCoder()
{
    // A second call replaces the panel: taking out the outer frame takes its three children along,
    // and with them the title and picture set so far.
    if (m_outerFrame)
        m_outerFrame->removeFromSuperview();
    setBackgroundColor(platform::clearColor());
    m_rightMargin = 5;
    // Sizes are read once here, so the frames reflect the bounds at the time of this call.
    const Rect b = bounds();

    m_outerFrame = makeRef<LFrame>(b);
    m_outerFrame->setBackgroundColor(platform::clearColor());
    m_outerFrame->setFrameBackgroundColor(alertRGB(15, 100, 50));
    m_outerFrame->gradient().startColor = alertRGB(15, 100, 50);
    m_outerFrame->gradient().endColor = alertRGB(124, 219, 179);
    m_outerFrame->borderColor = alertRGB(148, 148, 148);
    m_outerFrame->borderWidth = 1;
    m_outerFrame->isShadowed = true;
    m_outerFrame->setCornerRadius(3);

    m_titleFrame = makeRef<LFrame>(Rect::make(0, 0, b.size.width, kTitleHeight));
    m_titleFrame->textHorizontalInset = 0;
    m_titleFrame->textJustification = kTitleCentred;
    m_titleFrame->textStyle = 11;
    m_titleFrame->textColor = Color { 1, 1, 1, 1 };
    m_titleFrame->textEmbossColor = Color { 0, 0, 0, 1 };

    // The negative origin lets the picture stick out past the panel's top left corner.
    m_headerImageView = makeRef<LFrame>(Rect::make(-3, -10, 64, 64));
    m_headerImageView->scaleImage = true;
    m_headerImageView->keepImageProportions = true;

    // Whole points keep the inner frame's edges off fractions.
    const float w = std::trunc(b.size.width);
    const float h = std::trunc(b.size.height);
    // Leaves 8 points at each side, 60 above for the title and 50 below: a 300 by 250 view gets a
    // content area of 284 by 140.
    m_innerFrame = makeRef<LFrame>(Rect::make(8, 60, w - 16, h - 110));
    m_innerFrame->setFrameBackgroundColor(alertRGB(6, 50, 25));
    m_innerFrame->setCornerRadius(3);

    addSubview(*m_outerFrame);
    m_outerFrame->addSubview(*m_titleFrame);
    m_outerFrame->addSubview(*m_headerImageView);
    m_outerFrame->addSubview(*m_innerFrame);
    // The panel was added last and would cover the subviews the layout made; sending it back keeps
    // them in front.
    sendSubviewToBack(*m_outerFrame);
    setNeedsDisplay();
}

std::string LAlertView::title() const
{
    // Before the panel is built there is no frame to ask, and the title reads as empty.
    return m_titleFrame ? m_titleFrame->text() : std::string();
}

void LAlertView::setTitle(const std::string& title)
{
    // A title given before the panel exists is dropped, not remembered.
    if (!m_titleFrame)
        return;
    m_titleFrame->setText(title);
    m_titleFrame->setNeedsDisplay();
}

void LAlertView::setImage(Ref<platform::Image> image)
{
    if (!m_headerImageView)
        return;
    m_headerImageView->setImage(image);
    // The origin stays put and the size follows the picture. With no picture the frame keeps its
    // last size.
    if (image) {
        const Rect f = m_headerImageView->frame();
        m_headerImageView->setFrame(Rect::make(f.origin.x, f.origin.y, image->size().width, image->size().height));
    }
    m_headerImageView->setNeedsDisplay();
    // Whether a picture is present decides the title's inset and alignment, so this follows
    // setImage.
    updateTitleFrame();
}

void LAlertView::setRightMargin(int32_t margin)
{
    // The margin is stored even when there is no title frame yet, but initWithCoder sets it back
    // to 5.
    m_rightMargin = margin;
    updateTitleFrame();
}

void LAlertView::updateTitleFrame()
{
    if (!m_titleFrame)
        return;
    // The margin comes off the right side: 300 points wide with a margin of 5 gives a title 295
    // wide.
    m_titleFrame->setFrame(Rect::make(0, 0, bounds().size.width - float(m_rightMargin), kTitleHeight));
    const bool withImage = m_headerImageView && m_headerImageView->image();
    // The header frame first spans -3 to 61, so an inset of 70 clears it. The inset is fixed and
    // does not grow with a wider picture.
    m_titleFrame->textHorizontalInset = withImage ? 70 : 0;
    m_titleFrame->textJustification = withImage ? kTitleLeft : kTitleCentred;
    m_titleFrame->setNeedsDisplay();
}
