/*
 * Shows alerts described by a config object, and holds a simple closable screen, a skewed dialog
 * background and a timed action frame. An alert's config is filled by a factory before the
 * controller is made; viewDidLoad then copies it into the layout's views, and a click pops the
 * alert before running the config's block. The skewed view keeps its inner panel as fractions of
 * its own size and places it again on each layout. The action frame runs from start() to a click
 * or a timeout, and both ways end in handleSelfClose, which informs the delegates.
 */
#include "view/widgets/QVAlertView.h"

#include "base/core/LAudioSystem.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"
#include "view/widgets/QVWidgetTutorialHooks.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Takes channels from 0 to 255 and does not clamp them: 255 becomes 1 and 51 becomes 0.2.
constexpr Color opaqueRGB(int r, int g, int b)
{
    return { float(r) / 255, float(g) / 255, float(b) / 255, 1 };
}

// Buttons of a layout drive the frame they sit in.
void adoptParentFrame(LButton* button)
{
    // A parent frame that is already set is kept. When the superview is not an LFrame the cast
    // gives null, and the button stays without one.
    if (button && !button->parentFrame())
        button->setParentFrame(dynamic_cast<LFrame*>(button->superview()));
}

} // namespace

// ---- QVAlertViewConfig

Ref<QVAlertViewConfig> QVAlertViewConfig::create()
{
    // These defaults stay in force wherever a factory below does not replace them.
    auto config = makeRef<QVAlertViewConfig>();
    config->okButtonText = LStringTable::sharedStrings()->stringForKey("global.okButton");
    config->image = UIImage::assetImageNamed("Icon_PopupBunny");
    return config;
}

Ref<QVAlertViewConfig> QVAlertViewConfig::createForKeyPrefix_replacements(
    const std::string& prefix, const Value& replacements)
{
    Ref<QVAlertViewConfig> config = create();
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    config->backgroundImage = UIImage::assetImageNamed("Quests_CompleteFrame");
    // A prefix of "x" reads the keys "x.alert.title", "x.alert.message" and "x.alert.button".
    config->headerText = strings->stringForKey_dataSource(prefix + ".alert.title", replacements);
    config->bodyText = strings->stringForKey_dataSource(prefix + ".alert.message", replacements);
    config->okButtonText = strings->stringForKey_dataSource(prefix + ".alert.button", replacements);
    return config;
}

// ---- QVAlertViewVC

QV_DEFINE_CLASS(QVAlertViewVC, LViewController, builder)
{
    // These names are plain strings, so renaming a C++ member does not rename the property.
    builder.property("backgroundFrame", &QVAlertViewVC::backgroundFrame, &QVAlertViewVC::setBackgroundFrame);
    builder.property("closeButton", &QVAlertViewVC::closeButton, &QVAlertViewVC::setCloseButton);
    builder.property("okButton", &QVAlertViewVC::okButton, &QVAlertViewVC::setOkButton);
    builder.property("bodyLabel", &QVAlertViewVC::bodyLabel, &QVAlertViewVC::setBodyLabel);
}

QVAlertViewVC::QVAlertViewVC()
    : QVAlertViewVC(QVAlertViewConfig::create())
{
}

// The base class is initialised before the members, so nibName is read before the config is moved
// into m_config. From there on only m_config may be used, as the parameter is empty. The config
// must not be null.
QVAlertViewVC::QVAlertViewVC(Ref<QVAlertViewConfig> config)
    : LViewController(config->nibName)
    , m_config(std::move(config))
{
    QVWidgetClasses::registerAll();
    if (!m_config->noTransitionAnims) {
        setMenuPopTransition(3);
        setMenuPushTransition(4);
    }
    declareLayoutAction("okClicked", &QVAlertViewVC::okClicked);
    declareLayoutAction("closeClicked", &QVAlertViewVC::closeClicked);
}

QVAlertViewVC::~QVAlertViewVC() = default;

Ref<QVAlertViewVC> QVAlertViewVC::create(Ref<QVAlertViewConfig> config)
{
    return makeRef<QVAlertViewVC>(std::move(config));
}

Ref<QVAlertViewVC> QVAlertViewVC::configureForOutOfMoney(const std::string& shortCurrency)
{
    Ref<QVAlertViewConfig> config = QVAlertViewConfig::create();
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    // The coins' texts said "Out of coins!" to a player short of carrots.
    auto text = [&](const std::string& key) {
        // For the currency "x" the title comes from "outOfMoney.alert.title.x" when the table has
        // that key, otherwise from "outOfMoney.alert.title". An empty currency goes straight to
        // the general key.
        const std::string named = key + "." + shortCurrency;
        return strings->stringForKey(!shortCurrency.empty() && strings->hasKey(named) ? named : key);
    };
    config->headerText = text("outOfMoney.alert.title");
    config->bodyText = text("outOfMoney.alert.message");
    config->okButtonText = strings->stringForKey("outOfMoney.alert.button");
    config->backgroundImage = UIImage::assetImageNamed("Quests_CompleteFrame");
    return create(config);
}

Ref<QVAlertViewVC> QVAlertViewVC::configureForNoAvailableTrainTracks(const std::string& prefix)
{
    Ref<QVAlertViewConfig> config = QVAlertViewConfig::create();
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    // Only title and message come from the prefix; the button text and the image remain the
    // defaults from create().
    config->headerText = strings->stringForKey(prefix + ".alert.title");
    config->bodyText = strings->stringForKey(prefix + ".alert.message");
    config->backgroundImage = UIImage::assetImageNamed("Quests_CompleteFrame");
    return create(config);
}

Ref<QVAlertViewVC> QVAlertViewVC::configureForPet_keyPrefix(QVPetModel& pet, const std::string& prefix)
{
    Ref<QVAlertViewConfig> config
        = QVAlertViewConfig::createForKeyPrefix_replacements(prefix, pet.standardPetLocalizationReplacements());
    // A pet without a definition keeps the default image.
    if (Ref<QVPetDef> def = pet.petDef())
        config->image = def->fullSizeImage();
    return create(config);
}

void QVAlertViewVC::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    m_backgroundFrame = nullptr;
    m_closeButton = nullptr;
    m_okButton = nullptr;
    m_bodyLabel = nullptr;
    // This view is made in viewDidLoad rather than set through a property, but it belongs to the
    // same loaded view and is let go with the outlets.
    m_backgroundImageView = nullptr;
}

void QVAlertViewVC::deallocIBOutlets()
{
    LViewController::deallocIBOutlets();
    resetIBOutlets();
}

void QVAlertViewVC::viewDidLoad()
{
    LViewController::viewDidLoad();
    const QVAlertViewConfig& c = *m_config;
    // Must come before the close and OK sections below: they reach the frames to style through
    // parentFrame(), and skip a button that has none.
    adoptParentFrame(m_okButton.get());
    adoptParentFrame(m_closeButton.get());
    if (LFrame* board = m_backgroundFrame.get()) {
        // The preset runs first so that the settings after it, from the config and from here, have
        // the last word.
        QVFramePresets::setupAsWhiteHeaderLabel(*board);
        if (c.backgroundImage) {
            QVFramePresets::setCompletelyTransparent(*board);
            m_backgroundImageView = makeRef<ImageView>(c.backgroundImage);
            // Centred on the header board.
            Rect boardFrame = board->frame();
            Size size = c.backgroundImage->size();
            // The image becomes a sibling of the board, so its frame is worked out in the parent's
            // coordinates. A board at x 10 and 300 wide puts a 200-wide image at 10 + (300 - 200)
            // / 2 = 60; an image wider than the board sticks out equally on both sides.
            m_backgroundImageView->setFrame(Rect::make(boardFrame.origin.x + (boardFrame.size.width - size.width) / 2,
                boardFrame.origin.y + (boardFrame.size.height - size.height) / 2, size.width, size.height));
            if (View* parent = board->superview())
                parent->insertSubview_belowSubview(*m_backgroundImageView, *board);
            board->textJustification = 8;
            board->textVerticalInset = 25;
        }
        board->setText(c.headerText.value_or(std::string()));
        board->imageSize = { 60, 60 };
        board->imageJustification = 2;
        board->imageHorizontalInset = 20;
        board->setImage(c.image);
        // The config's inset is added to the base value: an extra x of 5 gives 25.
        board->imageHorizontalInset += c.extraImageInset.x;
        board->imageVerticalInset += c.extraImageInset.y;
        board->setNeedsDisplay();
    }
    if (LFrame* close = m_closeButton ? m_closeButton->parentFrame() : nullptr) {
        QVFramePresets::setupAsRQMenuCloseButton(*close);
        // The whole frame around the button is hidden, not just the button inside it.
        close->setHidden(c.hideCloseButton);
    }
    if (LFrame* ok = m_okButton ? m_okButton->parentFrame() : nullptr) {
        QVFramePresets::setupAsBlueActionButton(*ok);
        ok->setText(c.okButtonText);
        ok->setHidden(c.hideOKButton);
        ok->setNeedsDisplay();
    }
    if (m_bodyLabel) {
        m_bodyLabel->setZFont(LFrame::fontForStyle(10));
        m_bodyLabel->setText(c.bodyText.value_or(std::string()));
    }
    // Without a colour in the config the view keeps the one it already has.
    if (c.backgroundColor)
        view()->setBackgroundColor(c.backgroundColor);
}

void QVAlertViewVC::viewDidAppear(bool animated)
{
    LViewController::viewDidAppear(animated);
    Services::get<QVWidgetTutorialHooks>()->alertViewDidAppear();
}

void QVAlertViewVC::viewWillDisappear(bool animated)
{
    LViewController::viewWillDisappear(animated);
}

// Does nothing when the alert is not on a menu stack.
void QVAlertViewVC::popFromMenuStack()
{
    if (LViewController* host = menuStackVc())
        host->popMenuViewController();
}

// Popping can release the last outside reference to the alert, so it holds itself until the end.
// The pop comes before the block, so the block runs with the alert already off the stack and can
// open another menu. The tutorial hook is told last, after the block has finished.
void QVAlertViewVC::okClicked()
{
    Ref<QVAlertViewVC> protect(this);
    LAudioSystem::sharedSystem()->playUISound(2);
    popFromMenuStack();
    if (QVAlertViewConfig::Block block = m_config->okClickedBlock)
        block();
    Services::get<QVWidgetTutorialHooks>()->alertOkClicked();
}

void QVAlertViewVC::closeClicked()
{
    Ref<QVAlertViewVC> protect(this);
    LAudioSystem::sharedSystem()->playUISound(2);
    popFromMenuStack();
    // The local copy keeps the block alive while it runs, even if the config's own block is
    // replaced meanwhile.
    if (QVAlertViewConfig::Block block = m_config->closeClickedBlock)
        block();
}

// ---- QVSimpleDisplayViewController

QV_DEFINE_CLASS(QVSimpleDisplayViewController, QVViewController, builder)
{
}

void QVSimpleDisplayViewController::closeClicked()
{
    Ref<QVSimpleDisplayViewController> protect(this);
    // The lock keeps the delegate alive during the call. The raw pointer may be used only while
    // this object lives; the setter stores the two together, so a live object means a non-null
    // delegate.
    if (Ref<Object> alive = m_delegateObject.lock())
        m_delegate->requestCloseVC(*this);
}

QVSimpleDisplayVCDelegate* QVSimpleDisplayViewController::simpleDisplayVCDelegate() const
{
    return m_delegateObject.expired() ? nullptr : m_delegate;
}

// A delegate's lifetime is watched through its Object base. One that does not derive from Object
// cannot be watched, so it is stored as null and receives no calls.
void QVSimpleDisplayViewController::setSimpleDisplayVCDelegate(QVSimpleDisplayVCDelegate* delegate)
{
    auto* object = dynamic_cast<Object*>(delegate);
    m_delegate = object ? delegate : nullptr;
    m_delegateObject = Weak<Object>(object);
}

// ---- QVSkewedDialogView

QV_DEFINE_CLASS(QVSkewedDialogView, LFrame, builder)
{
}

QVSkewedDialogView::QVSkewedDialogView()
{
    commonSetup();
}

QVSkewedDialogView::QVSkewedDialogView(const Rect& frame)
    : LFrame(frame)
{
    commonSetup();
}

QVSkewedDialogView::~QVSkewedDialogView()
{
    if (m_innerView)
        m_innerView->removeFromSuperview();
}

void QVSkewedDialogView::commonSetup()
{
    // The inner view is made once and must exist before setType below, which uses it without a
    // check.
    if (!m_innerView) {
        m_innerView = makeRef<LFrame>();
        m_innerView->imageJustification = 16;
        m_innerView->setImage(UIImage::assetImageNamed("Quest_CompleteFrame"));
        LFrameGradientInfo& g = m_innerView->gradient();
        g.startColor = opaqueRGB(138, 153, 189);
        g.endColor = opaqueRGB(76, 158, 214);
        m_innerView->setAutoresizingMask(63);
        addSubview(*m_innerView);
        // Behind the other subviews, so the dialog's contents stay visible on top of the panel.
        sendSubviewToBack(*m_innerView);
    }
    setType(0);
}

// Shapes the inner panel with four corners given as fractions of its size. For type 3 both top
// corners sit at 0.02, which makes the top edge level; for other types the edge slopes from 0 to
// 0.02. The preset comes first because the corner radius copied to the panel is read after it.
void QVSkewedDialogView::setType(int32_t type)
{
    m_type = type;
    QVFramePresets::setupSmallSkewedBackground(*this);
    m_innerView->setCornerRadius(cornerRadius);
    // Old corners must go first, or a second call would add four more to the outline.
    m_innerView->clearPoints();
    float y0 = type == 3 ? 0.02f : 0;
    for (Point p : { Point { 0, y0 }, Point { 1, 0.02f }, Point { 0.95f, 1 }, Point { 0.05f, 0.98f } })
        m_innerView->addPoint_isRounded(p, true);
    setInnerFrame(type == 3 ? Rect::make(0.025f, 0.025f, 0.95f, 0.95f) : Rect::make(0.065f, 0.3f, 0.87f, 0.635f));
}

void QVSkewedDialogView::setInnerFrame(const Rect& f)
{
    if (f == m_innerFrame)
        return;
    Size size = frame().size;
    // Shifts and widens the panel for the shadow, converting its offset from points to fractions.
    // With a width of 200 and a shadow offset of 4, x grows by 4 * 0.5 / 200 = 0.01 and the width
    // by 4 * 1.5 / 200 = 0.03. The size check avoids dividing by zero before the view has a size.
    if (isShadowed && size.width > 0 && size.height > 0) {
        float sx = shadowOffset.width, sy = shadowOffset.height;
        m_innerFrame = Rect::make(f.origin.x + sx * 0.5f / size.width, f.origin.y + sy * 0.5f / size.height,
            float(double(f.size.width) + double(sx) * 1.5 / double(size.width)),
            float(double(f.size.height) + double(sy) * 1.5 / double(size.height)));
    } else {
        m_innerFrame = f;
    }
    placeInnerView();
}

// Turns the fractions into points: in bounds of 400 by 200, the frame (0.065, 0.3, 0.87, 0.635)
// becomes (26, 60, 348, 127).
void QVSkewedDialogView::placeInnerView()
{
    Rect bounds = effectiveBounds();
    m_innerView->setFrame(
        Rect::make(m_innerFrame.origin.x * bounds.size.width, m_innerFrame.origin.y * bounds.size.height,
            m_innerFrame.size.width * bounds.size.width, m_innerFrame.size.height * bounds.size.height));
}

void QVSkewedDialogView::layoutSubviews()
{
    LFrame::layoutSubviews();
    // The fractions stay the same when the view is resized, so the panel's real frame has to be
    // worked out again here.
    placeInnerView();
}

// ---- QVActionFrame

QV_DEFINE_CLASS(QVActionFrame, LFrame, builder)
{
    builder.property("collectButton", &QVActionFrame::collectButton, &QVActionFrame::setCollectButton);
    builder.property("descriptionLabel", &QVActionFrame::descriptionLabel, &QVActionFrame::setDescriptionLabel);
}

QVActionFrame::~QVActionFrame()
{
    if (m_lifeTimer)
        m_lifeTimer->invalidate();
}

// Adding a delegate twice has no effect, so it gets each message once. The list owns its
// delegates: one that also holds this frame must be removed before either can go.
void QVActionFrame::addDelegate(QVActionFrameDelegate& delegate)
{
    if (std::none_of(m_delegates.begin(), m_delegates.end(),
            [&](const Ref<QVActionFrameDelegate>& d) { return d.get() == &delegate; }))
        m_delegates.push_back(Ref<QVActionFrameDelegate>(&delegate));
}

void QVActionFrame::removeDelegate(QVActionFrameDelegate& delegate)
{
    std::erase_if(m_delegates, [&](const Ref<QVActionFrameDelegate>& d) { return d.get() == &delegate; });
}

// Set the data source before this call, as it supplies both the visible time and the final
// styling. Without one the time is 0 and the fade is due at once. A second call is ignored while
// the timer is held.
void QVActionFrame::start()
{
    if (m_lifeTimer)
        return;
    double seconds = dataSource ? dataSource->visibleTimeForQVActionFrame(*this) : 0;
    // The timer gets a weak reference, so a pending timeout does not keep the frame alive.
    Weak<QVActionFrame> weakSelf(this);
    m_lifeTimer = RunLoop::main().scheduleOnce(seconds, [weakSelf] {
        if (Ref<QVActionFrame> frame = weakSelf.lock())
            frame->fadeOut();
    });
    setupFrames();
}

void QVActionFrame::setupFrames()
{
    QVFramePresets::setupAsTransparent(*this);
    setFrameBackgroundColor(opaqueRGB(126, 210, 246));
    borderColor = whiteColor();
    borderWidth = 3;
    setCornerRadius(10);
    imageSize = { 40, 40 };
    imageJustification = 2;
    imageHorizontalInset = 12;
    textColor = whiteColor();
    textJustification = 10;
    textVerticalInset = 6;
    // Lines the text margin up with the description label's left edge, cutting off the fraction:
    // an x of 12.8 gives 12.
    textHorizontalMargin = m_descriptionLabel ? int32_t(std::trunc(m_descriptionLabel->frame().origin.x)) : 0;
    textStyle = 2;
    if (m_descriptionLabel)
        m_descriptionLabel->setZFont(LFrame::fontForStyle(1));
    if (LFrame* button = m_collectButton ? m_collectButton->parentFrame() : nullptr) {
        QVFramePresets::setupAsRQMenuButtonFrame(*button);
        button->imageSize = { 26, 26 };
        button->imageJustification = 2;
        button->imageHorizontalInset = 4;
        button->borderWidth = 0;
        button->gradient().startColor = opaqueRGB(136, 194, 94);
        button->gradient().endColor = opaqueRGB(92, 144, 66);
        button->textColor = whiteColor();
        button->textJustification = 2;
        button->textHorizontalInset = 32;
        button->textStyle = 10;
    }
    if (m_collectButton)
        m_collectButton->graysImageWhenDisabled = false;
    // The data source comes last so that it can change any of the settings above; the redraw
    // request then covers its changes too.
    if (dataSource)
        dataSource->setupQVActionFrame(*this);
    setNeedsDisplay();
}

void QVActionFrame::tellDelegates(void (QVActionFrameDelegate::*message)(QVActionFrame&))
{
    // A copy: delegates may add or remove delegates meanwhile.
    std::vector<Ref<QVActionFrameDelegate>> delegates = m_delegates;
    for (const Ref<QVActionFrameDelegate>& delegate : delegates)
        ((*delegate).*message)(*this);
}

void QVActionFrame::actionClicked()
{
    Ref<QVActionFrame> protect(this);
    // Set before handleSelfClose, which would otherwise report the click to the delegates a second
    // time.
    m_actionTaken = true;
    tellDelegates(&QVActionFrameDelegate::actionFrameActionClicked);
    handleSelfClose();
}

// Ends the frame's active time, after a click or on timeout, but leaves the view on screen; only
// fadeOut removes it. Delegates hear of the click first and then of the disappearance. Clearing
// the timer also lets start() run again.
void QVActionFrame::handleSelfClose()
{
    // A delegate may drop the last reference to the frame while it is being told.
    Ref<QVActionFrame> protect(this);
    if (m_lifeTimer) {
        m_lifeTimer->invalidate();
        m_lifeTimer = nullptr;
    }
    // An unattended frame counts as used.
    if (!m_actionTaken)
        tellDelegates(&QVActionFrameDelegate::actionFrameActionClicked);
    tellDelegates(&QVActionFrameDelegate::actionFrameDidDisappear);
}

// Runs when the visible time is over. Delegates are told that the frame has disappeared before the
// fade begins, about 2 seconds before the view leaves its parent.
void QVActionFrame::fadeOut()
{
    Ref<QVActionFrame> protect(this);
    handleSelfClose();
    // Both steps hold the frame weakly: if it is released during the fade, they do nothing.
    Weak<QVActionFrame> weakSelf(this);
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        2.0, 0, ViewAnimationOptionCurveLinear,
        [weakSelf] {
            if (Ref<QVActionFrame> frame = weakSelf.lock())
                frame->setAlpha(0);
        },
        [weakSelf](bool) {
            // Faded out: the frame leaves its parent.
            if (Ref<QVActionFrame> frame = weakSelf.lock())
                frame->removeFromSuperview();
        });
    // The action has been reported by now, so the button is switched off to keep a tap during the
    // fade from reporting it again.
    if (m_collectButton)
        m_collectButton->setEnabled(false);
}
