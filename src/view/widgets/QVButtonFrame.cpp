/*
 * Puts a tappable button over a drawn frame and dresses the pair for train cells, costs, badges
 * and the tool bar. Set-up creates the button once, and the inset forms then size it from the
 * current frame. A tap lands on the inner button, which plays a sound through the frame and tells
 * the weakly held delegate, while added targets and blocks hang on the same button. The cost icon
 * and the badge are found again by tag, so repeating a preset updates them instead of stacking new
 * views.
 */
#include "view/widgets/QVButtonFrame.h"

#include "base/core/LAudioSystem.h"
#include "base/network/resources/UIImageResources.h"
#include "platform/foundation/Assert.h"
#include "platform/ui/ImageView.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVViewExtensions.h"

using namespace platform;

QV_DEFINE_CLASS(QVButtonFrame, LFrame, builder)
{
}

QVButtonFrame::QVButtonFrame() = default;

QVButtonFrame::QVButtonFrame(const Rect& frame)
    : LFrame(frame)
{
}

QVButtonFrame::~QVButtonFrame() = default;

// Only the first call counts: bit 0 of the flags blocks later ones, including their styled
// argument. A frame first set up by adding a target or block therefore never gets the shadow and
// shine values from here. The button starts with an empty rectangle and has no area to tap until
// an inset form sizes it.
void QVButtonFrame::oneTimeInit(bool styled)
{
    if (didOneTimeInit())
        return;
    flags |= 1u;
    if (styled) {
        shadowOffset = { 3, 3 };
        shineVerticalOffset = -16;
        hasCurvedShine = true;
        isShadowed = true;
        shadowWidth = 3;
    }
    m_button = makeRef<LButton>(Rect {});
    m_button->addTarget_action_forControlEvents(*this, &QVButtonFrame::buttonClicked, ControlEventTouchUpInside);
    m_button->setParentFrame(this);
    addSubview(*m_button);
}

void QVButtonFrame::setupForInset_configFrame(Point inset, bool styled)
{
    oneTimeInit(styled);
    // The inset is taken off both sides: a 100 by 40 frame with an inset of 5, 4 gives a 90 by 32
    // button at 5, 4. The result isn't updated when the frame is resized later; call an inset form
    // again.
    Size size = frame().size;
    imageSize = { size.width - 2 * inset.x, size.height - 2 * inset.y };
    m_button->setFrame(Rect { inset, imageSize });
}

void QVButtonFrame::setup_inset(Size size, Point inset)
{
    oneTimeInit();
    Rect f = frame();
    f.size = size;
    // The new size must be in place first, since the inset step reads it back from the frame.
    setFrame(f);
    setupForInset(inset);
}

void QVButtonFrame::buttonClicked()
{
    // The delegate may drop the last reference to this frame while handling the tap, so the frame
    // holds itself until the call returns.
    Ref<QVButtonFrame> protect(this);
    LAudioSystem::sharedSystem()->playUISound(2);
    // The locked reference keeps the delegate alive during the call; the raw pointer is used only
    // while that lock succeeds.
    if (Ref<Object> alive = m_delegateObject.lock())
        m_delegate->buttonClicked(*this);
}

void QVButtonFrame::addBlock(std::function<void(Control&, Event*)> block)
{
    oneTimeInit(false);
    m_button->addBlock_forControlEvents(std::move(block), ControlEventTouchUpInside);
}

QVButtonFrameDelegate* QVButtonFrame::buttonDelegate() const
{
    return m_delegateObject.expired() ? nullptr : m_delegate;
}

void QVButtonFrame::setButtonDelegate(QVButtonFrameDelegate* delegate)
{
    // The interface isn't itself a platform object, so the cast finds the object behind it for the
    // weak reference. If there is none, the delegate is stored as null.
    auto* object = dynamic_cast<Object*>(delegate);
    QV_ASSERT(!delegate || object, "A button frame's delegate must be an object");
    m_delegate = object ? delegate : nullptr;
    m_delegateObject = Weak<Object>(object);
}

void QVButtonFrame::enableButton(bool enabled)
{
    if (m_button)
        m_button->setEnabled(enabled);
}

void QVButtonFrame::setButtonVisibility(bool visible)
{
    if (m_button)
        m_button->setHidden(!visible);
}

void QVButtonFrame::setInsetImage_scale(Ref<Image> image, float scale)
{
    setImage(std::move(image));
    imageWidthScale = scale;
    imageHeightScale = scale;
}

void QVButtonFrame::setInsetImageNamed(const std::string& assetName)
{
    setInsetImage(UIImage::assetImageNamed(assetName));
}

// ---- presets

void QVButtonFrame::setupAsTrainCellButton()
{
    // Running this first with no styling makes the styled request inside the inset call below a
    // no-op on a fresh frame.
    oneTimeInit(false);
    setupForInset({ 0, 0 });
    QVFramePresets::setupAsTrainCellButton(*this);
}

// Sets the state rather than flipping it: true hides the badge and the cost icon, false shows
// them. A view not yet created is skipped.
void QVButtonFrame::toggleCostButtonSubviews(bool hidden)
{
    for (int64_t tag : { kBadgeTag, kCostIconTag })
        if (View* view = viewWithTag(tag))
            view->setHidden(hidden);
}

void QVButtonFrame::setupBadge_badgeText(const std::string& specialUsage, const std::string& text)
{
    setupBadge_badgeText_offset(specialUsage, text, { 0, 0 });
}

void QVButtonFrame::setupBadge_badgeText_offset(const std::string& specialUsage, const std::string& text, Point offset)
{
    View* tagged = viewWithTag(kBadgeTag);
    auto* badge = dynamic_cast<QVBadgeView*>(tagged);
    QV_ASSERT(!tagged || badge, "Conflict in QVButtonFrame tag!");
    if (!badge) {
        auto made = makeRef<QVBadgeView>();
        made->setTag(kBadgeTag);
        addSubview(*made);
        badge = made.get();
    }
    badge->configureForBadgeDef_text(QVStoreBadgeDef::getSpecialBadgeDef(specialUsage), text);
    // The configuration has just sized the badge to its image, so the placement can rely on that
    // size. A 20 by 10 badge without an offset lands at 15, -5.
    Rect f = badge->frame();
    // Straddling the frame's top edge, then moved by the offset.
    f.origin = { f.size.width * 0.5f + 5 + offset.x, -f.size.height * 0.5f + offset.y };
    badge->setFrame(f);
    badge->setHidden(false);
}

// The text is the bare amount; the icon and the background colour tell the currency. It may be
// called again with another price.
void QVButtonFrame::setupAsCostButton(const LStoreAmount& price)
{
    setupAsTrainCellButton();
    setText(std::to_string(price.amountValue()));
    View* tagged = viewWithTag(kCostIconTag);
    auto* icon = dynamic_cast<ImageView*>(tagged);
    QV_ASSERT(!tagged || icon, "Conflict in QVButtonFrame tag!");
    isShadowed = false;
    if (!icon) {
        auto made = makeRef<ImageView>();
        made->setTag(kCostIconTag);
        addSubview(*made);
        icon = made.get();
        // The icon stands over the frame's left edge.
        setClipsToBounds(false);
    }
    Ref<Image> image = LStoreAmountDisplay::miniCurrencyImage(price);
    icon->setImage(image);
    Size size = image ? image->size() : Size {};
    // The frame's own width cancels out: with 80 for the frame and 20 for the icon, x is 30 + 3 -
    // 40 = -7, which puts the centre at 3.
    Size own = frame().size;
    // Centred on the point 3 points right of the left edge, halfway down.
    icon->setFrame(Rect::make(
        (own.width - size.width) / 2 + 3 - own.width * 0.5f, (own.height - size.height) / 2, size.width, size.height));
    icon->setHidden(false);
    setFrameBackgroundColor(LStoreAmountDisplay::currencyColor(price));
}

// First half of the tool bar set-up; the header's template adds the target between this and the
// finishing half. The inset set-up comes first, so on a fresh frame the styled defaults apply
// before the category preset.
void QVButtonFrame::configToolBarButtonFrame(const std::string& assetName)
{
    setupForInset({ 0, 0 });
    QVFramePresets::setupAsCategoryFrame(*this);
    imageVerticalInset = 0;
    setImage(UIImage::assetImageNamed_useHdOnIPad(assetName, true));
}

void QVButtonFrame::finishToolBarButtonFrame()
{
    textStyle = 8;
    textVerticalInset = 20;
    textColor = Color { 1, 1, 1, 1 };
    scaleImage = false;
    borderWidth = 0;
    setCornerRadius(0);
    useImageAsHighlight = true;
    QVFramePresets::setCompletelyTransparent(*this);
}
