/*
 * Puts one tutorial step at a time over the town: a shade with an optional hole, a dialog with the
 * step's text and a bouncing arrow. The run calls end in runForTutorialDef_withTarget_context(),
 * which refuses while an overlay is up, builds the views and posts the Began change. The static
 * setters then act on the shown overlay, so they must come after the run call. Hole rectangles,
 * arrow moves and focus changes lead to keepDialogClear(), which finds the dialog a new place.
 * dismiss() moves the tracker on, takes the views down, posts Ended and calls the step's target
 * back last.
 */
#include "screens/panels/tutorial/QVTutorialIGCController.h"

#include "platform/foundation/LogGroups.h"
#include "screens/panels/tutorial/QVTutorial.h"

#include "base/core/UIScreenHelpers.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/saved/QVAppStoreServices.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/states/QVIsoState.h"
#include "view/uilib/LButton.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVViewController.h"
#include "view/widgets/QVViewExtensions.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace platform;

namespace {

constexpr Color rgb(int r, int g, int b)
{
    // Converted to float before dividing: as integers, 76 / 255 would be 0.
    return { float(r) / 255, float(g) / 255, float(b) / 255, 1 };
}

// Fully transparent, for views that catch touches or hold others without painting anything
// themselves.
constexpr Color kClear { 0, 0, 0, 0 };

// What the one overlay keeps besides its views (main thread only, like every screen).
struct OverlayState {
    // Being non-null is what counts as running. This Ref keeps the controller alive until
    // teardown() moves it out.
    Ref<QVTutorialIGCController> shown;
    // The step's target: not owned. `targetOwner` goes to nothing with the object, so a
    // target that went away first is never called.
    QVTutorialIGCProtocol* target = nullptr;
    // Filled by a cast to Object. A target that is no Object leaves it empty, and liveTarget()
    // then treats that target as gone.
    Weak<Object> targetOwner;
    // Kept only together with a target; handed to it for the text and again on completion.
    Ref<Object> context;
};

// Created on first use and not deleted, so no destructor runs on the views at exit.
OverlayState& overlayState()
{
    static OverlayState* state = new OverlayState;
    return *state;
}

Rect screenFrame()
{
    return QVTutorialIGCController::applicationFrame();
}

// The notification carries no object: listeners tell Began from Ended by the value under
// kTutorialStateChangeKey.
void postStateChange(const char* change)
{
    NotificationCenter::defaultCenter().postNotificationName_object_userInfo(
        QVTutorial::kTutorialStateChangedNotification, nullptr,
        Value::dictionary({ { QVTutorial::kTutorialStateChangeKey, Value(change) } }));
}

// An empty rectangle adds nothing, instead of stretching the result to its origin. An empty one at
// (0, 0) joined with (200, 100, 50, 50) gives the second alone, not (0, 0, 250, 150).
Rect unionOf(const Rect& a, const Rect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const float x = std::min(a.minX(), b.minX()), y = std::min(a.minY(), b.minY());
    return Rect::make(x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y);
}

float overlapArea(const Rect& a, const Rect& b)
{
    const float w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const float h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    // Both sides must be positive: for rectangles apart on both axes, w = -5 and h = -4 would
    // multiply to an area of 20.
    return w > 0 && h > 0 ? w * h : 0;
}

// The gap between two rectangles; 0 when they touch or overlap.
float gapBetween(const Rect& a, const Rect& b)
{
    // An axis on which the two overlap counts 0. Rectangles 30 apart across and 40 apart down are
    // hypot(30, 40) = 50 apart.
    const float dx = std::max({ 0.0f, a.minX() - b.maxX(), b.minX() - a.maxX() });
    const float dy = std::max({ 0.0f, a.minY() - b.maxY(), b.minY() - a.maxY() });
    return std::hypot(dx, dy);
}

// Edges that coincide still count as inside.
bool isInside(const Rect& inner, const Rect& outer)
{
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY()
        && inner.maxY() <= outer.maxY();
}

// The lock is only a test and is released on return. A caller that runs code able to free the
// target must hold its owner, as notifyDelegateIGCComplete() does.
QVTutorialIGCProtocol* liveTarget()
{
    OverlayState& state = overlayState();
    if (!state.target || !state.targetOwner.lock())
        return nullptr;
    return state.target;
}

// Acts on the state that is current at the time of the call, and does nothing without a town or a
// state.
void setTownGesturesDisabled(bool disabled)
{
    if (QVTownViewController* town = QVTownViewController::townVC())
        if (QVIsoState* current = town->currentState())
            current->setDisableGestures(disabled);
}

} // namespace

// ---- QVTutorialBackgroundView

QVTutorialBackgroundView::QVTutorialBackgroundView(const Rect& frame)
    : View(frame)
{
}

// An empty rectangle means no hole. This one also decides where touches pass through the overlay,
// see hitTest_withEvent().
void QVTutorialBackgroundView::setClipRect(const Rect& rect)
{
    m_clipRect = rect;
    setNeedsDisplay();
}

// Changes the drawing only: touches and the dialog's placing go by the clip rectangle.
void QVTutorialBackgroundView::setClipOval(const Rect& rect)
{
    m_clipOval = rect;
    setNeedsDisplay();
}

// Paints the shade around the hole by clipping, then outlines the hole. The save and restore of
// the graphics state keep the clip and colours from reaching later drawing.
void QVTutorialBackgroundView::drawRect(const Rect& rect)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    LDefinitionProxy<QVTutorialDefaultDef> look = QVTutorialDefaultDef::getDefault();
    context->saveGState();
    context->setFillColor(look->backgroundColor());
    context->beginPath();
    context->addRect(rect);
    // A clip rectangle wins over an oval when both are set.
    const bool hasRect = !m_clipRect.isEmpty();
    const bool hasOval = !hasRect && !m_clipOval.isEmpty();
    if (hasRect) {
        context->addRect(m_clipRect);
        // A spot in the hole lies within two shapes, the drawn area and the hole, and an even
        // count is left out; a spot outside the hole lies within one and is painted.
        context->clip(PathFillRule::EvenOdd);
    } else if (hasOval) {
        context->addEllipseInRect(m_clipOval);
        context->clip(PathFillRule::EvenOdd);
    }
    context->fillRect(Rect::make(0, 0, frame().size.width, frame().size.height));
    // Under the same clip only the stroke's outer half shows around the hole.
    context->setStrokeColor(look->highlightColor());
    // The line is centred on the hole's edge, so 5 of its 10 points fall outside the hole.
    context->setLineWidth(10);
    if (hasRect)
        context->strokeRect(m_clipRect);
    else if (hasOval)
        context->strokeEllipseInRect(m_clipOval);
    context->restoreGState();
}

// ---- QVTutorialRootView

View* QVTutorialRootView::hitTest_withEvent(Point point, Event* event)
{
    // Returning null lets the touch reach the views under the overlay. This is asked before the
    // subviews, so a dialog or button lying over the hole gets no touch there. The point and the
    // rectangle compare directly because the background view sits at (0, 0) in this view.
    if (backgroundView && backgroundView->clipRect().containsPoint(point))
        return nullptr;
    return View::hitTest_withEvent(point, event);
}

// ---- QVTutorialDialog

QVTutorialDialog::QVTutorialDialog(const Rect& frame)
    : QVSkewedDialogView(frame)
{
    setCornerRadius(10);
    LFrame* inner = innerView();
    inner->setCornerRadius(10);
    // Removes points that may already be there, so that the four added below make up the whole
    // outline.
    clearPoints();
    inner->clearPoints();
    // Corners as fractions of the size, with the bottom edge 1% shorter at both ends: 3 points
    // each at a width of 300. The inner frame takes the same shape.
    for (Point p : { Point { 0, 0 }, Point { 1, 0 }, Point { 0.99f, 1 }, Point { 0.01f, 1 } }) {
        addPoint_isRounded(p, true);
        inner->addPoint_isRounded(p, true);
    }
    inner->textStyle = 3;
    inner->textColor = Color { 1, 1, 1, 1 };
    inner->setImage(nullptr);
    inner->clearGradient();
    inner->setFrameBackgroundColor(rgb(76, 158, 214));
    inner->setOpaque(true);

    m_speaker = makeRef<ImageView>(UIImage::assetImageNamed("Icon_PopupBunny"));
    m_speaker->setContentMode(ViewContentMode::ScaleAspectFill);
    Rect speaker = m_speaker->frame();
    // Pulls the picture in by 5 points on each side. The floor of 0 keeps a missing or tiny image
    // from getting a negative size.
    m_speaker->setFrame(Rect::make(speaker.origin.x + 5, speaker.origin.y + 5, std::max(0.0f, speaker.size.width - 10),
        std::max(0.0f, speaker.size.height - 10)));
    addSubview(*m_speaker);
}

// Measures the text, grows the dialog for an OK button, picks the origin by layout type and
// converts the result from stage units to screen points. That place is kept in m_layoutFrame, the
// one placeClearOf() tries first.
void QVTutorialDialog::setupForDefinition_bodyText(const QVTutorialStepDef& step, const std::string& text)
{
    // Laid out on the stage, the phone's screen size; on the tablet the stage is the whole
    // screen at half size, enlarged to it like the screens the town shows.
    m_scale = QVViewExtensions::isForIPad() ? QVViewController::kIPadMenuScale : 1;
    const Rect whole = screenFrame();
    // The stage starts at (0, 0). With a scale of 2, a 1024 by 768 screen gives a stage of 512 by
    // 384.
    const Rect screen = Rect::make(0, 0, whole.size.width / m_scale, whole.size.height / m_scale);
    const float dialogWidth = float(step.dialogWidth());
    const float speakerWidth = m_speaker->frame().size.width;
    LFrame* inner = innerView();

    inner->textVerticalInset = 0;
    // Stays 0 without a font. Otherwise the text is wrapped to the dialog width less 20, which is
    // the horizontal margin of 10 on both sides, and measured up to a height of 999.
    float textHeight = 0;
    if (Ref<ZFont> font = inner->getFont())
        textHeight = std::trunc(LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
            text, *font, Size { dialogWidth - 20, 999 }, LineBreakMode::TailTruncation)
                                    .height);
    inner->textVerticalMargin = 7;
    inner->textHorizontalMargin = 10;

    float contentWidth = dialogWidth + speakerWidth;
    // The 14 is the vertical margin of 7 above and below the text.
    float contentHeight = textHeight + 14;
    // The dialog reaches 10 points past its content on each side. With a dialog width of 200, a
    // speaker of 60 and text 40 high, the content is 260 by 54 and the dialog 280 by 74. The
    // origin set here is replaced by the layout switch.
    Rect dialog = Rect::make(-10, -10, contentWidth + 20, contentHeight + 20);

    if (step.includeOkButton()) {
        // Centred by taking off half of its width of 80. For text 40 high it spans 62 to 92,
        // inside a dialog that grows from 74 to 109 below.
        m_okFrame = makeRef<LFrame>(Rect::make(dialog.size.width / 2 - 40, textHeight + 22, 80, 30));
        QVFramePresets::setupAsTrainCellButton(*m_okFrame);
        m_okFrame->setFrameBackgroundColor(rgb(0, 189, 90));
        m_okFrame->textColor = Color { 1, 1, 1, 1 };
        m_okFrame->setText(LStringTable::sharedStrings()->stringForKey("global.okButton"));
        // A clear button laid over the whole frame: the frame does the drawing and the button
        // takes the touch.
        m_okButton = makeRef<LButton>(m_okFrame->bounds());
        m_okButton->setBackgroundColor(kClear);
        m_okButton->addTarget_action_forControlEvents(*this, &QVTutorialDialog::okClicked, ControlEventTouchUpInside);
        m_okButton->setParentFrame(m_okFrame.get());
        m_okFrame->addSubview(*m_okButton);
        addSubview(*m_okFrame);
        inner->textVerticalInset = -17;
        // Content and dialog grow by the same 35, which keeps the border of 10 around the inner
        // frame.
        contentHeight += 35;
        dialog.size.height += 35;
    }

    inner->setText(text);

    // Read only after the OK button has added its height; the bottom layouts would otherwise run
    // off the stage. On a stage 320 high, a dialog of 109 starts at 320 - 109 - 8 = 203.
    const float width = dialog.size.width, height = dialog.size.height;
    switch (step.layoutType()) {
    case QVTutorialDialogLayoutTopLeft:
        dialog.origin = { 15, 10 };
        break;
    case QVTutorialDialogLayoutBottomLeft:
        dialog.origin = { 15, screen.size.height - height - 8 };
        break;
    case QVTutorialDialogLayoutTopCenter:
        dialog.origin = { screen.size.width / 2 - width / 2, 50 };
        break;
    case QVTutorialDialogLayoutBottomCenter:
        dialog.origin = { screen.size.width / 2 - width / 2, screen.size.height - height - 8 };
        break;
    case QVTutorialDialogLayoutSuperTopCenter:
        dialog.origin = { screen.size.width / 2 - width / 2, 0 };
        break;
    // A layout type not listed above is centred as well.
    case QVTutorialDialogLayoutCenter:
    default:
        dialog.origin = { screen.size.width / 2 - width / 2, screen.size.height / 2 - height / 2 };
        break;
    }
    // From stage units to screen points: at a scale of 2, a dialog of 280 by 74 at (15, 10)
    // becomes 560 by 148 at (30, 20).
    m_layoutFrame = Rect::make(whole.origin.x + dialog.origin.x * m_scale, whole.origin.y + dialog.origin.y * m_scale,
        width * m_scale, height * m_scale);
    placeOnScreen(m_layoutFrame);
    // The inner frame is given in fractions of the dialog, so both terms are divided by the final
    // width and height.
    setInnerFrame(Rect::make(10 / width, 10 / height, contentWidth / width, contentHeight / height));
    inner->textHorizontalInset = int32_t(speakerWidth);
    Rect speaker = m_speaker->frame();
    // Stands the speaker on the dialog's bottom edge; the inset above gives the text the room that
    // contentWidth added for it.
    m_speaker->setFrame(Rect::make(15, height - speaker.size.height, speaker.size.width, speaker.size.height));
    // The speaker comes forward first and the OK frame after it, so the button ends up on top
    // where they meet.
    bringSubviewToFront(*m_speaker);
    if (m_okFrame)
        bringSubviewToFront(*m_okFrame);
    setNeedsLayout();
}

// Takes screen points. Unscaled, that is simply the frame; otherwise the view keeps its stage size
// in its bounds and a transform enlarges it, so the text and button inside need no layout of their
// own for the tablet.
void QVTutorialDialog::placeOnScreen(const Rect& onScreen)
{
    if (m_scale == 1) {
        setFrame(onScreen);
        return;
    }
    // Back to identity first, so that size and position are set on an unscaled view.
    setTransform(AffineTransform {});
    setBounds(Rect::make(0, 0, onScreen.size.width / m_scale, onScreen.size.height / m_scale));
    const Point anchor = anchorPoint();
    // The centre is where the anchor point lies, hence the anchor in the sum. For (30, 20, 560,
    // 148) with the anchor in the middle it is (310, 94).
    setCenter(
        { onScreen.origin.x + anchor.x * onScreen.size.width, onScreen.origin.y + anchor.y * onScreen.size.height });
    setTransform(AffineTransform::scale(m_scale, m_scale));
    // Drawn with the pixels of its size on the screen.
    setSubtreeContentsScale(m_scale);
}

// Tries places in falling order of preference: the step's own layout place, a place beside the
// target that is clear of the controls, one clear of the target alone, and last the place on the
// screen that covers least of the target.
void QVTutorialDialog::placeClearOf(const Rect& target, const Rect& screen, const std::vector<Rect>& controls)
{
    // Close enough to read as pointing at the target.
    constexpr float kNear = 60;
    // Space left between target and dialog: for a target ending at y = 140, the dialog below it
    // starts at 148.
    constexpr float kGap = 8;
    // Least distance to the screen's edge when a place is pushed back in.
    constexpr float kEdge = 4;
    const Rect layout = m_layoutFrame;
    // The layout place stays if there is no target, or if it is on the screen, off the target and
    // within kNear of it. The controls play no part in this test.
    if (target.isEmpty()
        || (!layout.intersects(target) && isInside(layout, screen) && gapBetween(layout, target) <= kNear)) {
        placeOnScreen(layout);
        return;
    }
    const float w = layout.size.width, h = layout.size.height;
    // On a screen 480 wide, a dialog of 280 may start between 4 and 196. The inner max matters for
    // a dialog wider than the screen: std::clamp needs an upper bound that is not below the lower
    // one.
    const auto clampX = [&](float x) { return std::clamp(x, kEdge, std::max(kEdge, screen.size.width - w - kEdge)); };
    const auto clampY = [&](float y) { return std::clamp(y, kEdge, std::max(kEdge, screen.size.height - h - kEdge)); };
    const float midX = target.minX() + target.size.width / 2, midY = target.minY() + target.size.height / 2;
    // Each place is clamped only along the target's side. Across it a place may leave the screen
    // and is then rejected below: above a target at y = 50, a dialog 109 high would start at 50 -
    // 8 - 109 = -67.
    const Rect candidates[] = {
        Rect::make(clampX(midX - w / 2), target.maxY() + kGap, w, h), // below
        Rect::make(clampX(midX - w / 2), target.minY() - kGap - h, w, h), // above
        Rect::make(target.maxX() + kGap, clampY(midY - h / 2), w, h), // right
        Rect::make(target.minX() - kGap - w, clampY(midY - h / 2), w, h), // left
    };
    // The clear place nearest the target; failing any, the one in the screen that hides
    // least of it.
    const Rect* best = nullptr;
    // The second round, which ignores the controls, runs only if the first found nothing.
    for (bool keepOffControls : { true, false }) {
        float bestDistance = 0;
        for (const Rect& place : candidates) {
            if (!isInside(place, screen) || place.intersects(target))
                continue;
            if (keepOffControls && std::any_of(controls.begin(), controls.end(), [&](const Rect& control) {
                    return !control.isEmpty() && place.intersects(control);
                }))
                continue;
            const float distance = std::hypot(place.minX() + w / 2 - midX, place.minY() + h / 2 - midY);
            // Measured from centre to centre. Only a smaller distance replaces the best, so the
            // order of the list settles ties: with a target 40 high and a dialog of 109, below and
            // above are both 20 + 8 + 54.5 = 82.5 away, and below wins.
            if (!best || distance < bestDistance) {
                best = &place;
                bestDistance = distance;
            }
        }
        if (best)
            break;
    }
    if (best) {
        placeOnScreen(*best);
        return;
    }
    // Nothing is clear, so places are now pushed into the screen on both axes. The layout place is
    // the starting choice and gives way only to one that covers strictly less of the target.
    Rect fallback = Rect::make(clampX(layout.minX()), clampY(layout.minY()), w, h);
    float least = overlapArea(fallback, target);
    for (const Rect& place : candidates) {
        const Rect inScreen = Rect::make(clampX(place.minX()), clampY(place.minY()), w, h);
        if (const float covered = overlapArea(inScreen, target); covered < least) {
            fallback = inScreen;
            least = covered;
        }
    }
    placeOnScreen(fallback);
}

void QVTutorialDialog::okClicked()
{
    dismiss();
}

void QVTutorialDialog::dismiss()
{
    // The overlay lets go of this dialog while its button is still handling the touch.
    Ref<QVTutorialDialog> protect(this);
    // A step's OK also clears the application's activity indicator, whatever left it up.
    platform::Services::get<QVPurchaseInterfaceServices>()->hideActivityIndicator();
    QVTutorialIGCController::dismiss();
}

// ---- QVTutorialIGCController

Rect QVTutorialIGCController::applicationFrame()
{
    const UIScreen::Screen screen = UIScreen::mainScreen();
    return UIScreen::rotatedApplicationFrame(&screen);
}

QVTutorialIGCController::QVTutorialIGCController(Ref<QVTutorialStepDef> step)
    : m_tutorialDef(std::move(step))
{
}

// Covers an overlay that is released without teardown(). After teardown() the views are already
// null and this does nothing more.
QVTutorialIGCController::~QVTutorialIGCController()
{
    tearDownViews();
}

bool QVTutorialIGCController::runTutorialForStep(int32_t step)
{
    return runTutorialForStep_withTarget_context(step, nullptr, nullptr);
}

bool QVTutorialIGCController::runTutorialForStep_withTarget(int32_t step, QVTutorialIGCProtocol* target)
{
    return runTutorialForStep_withTarget_context(step, target, nullptr);
}

bool QVTutorialIGCController::runTutorialForStep_withTarget_context(
    int32_t step, QVTutorialIGCProtocol* target, Ref<Object> context)
{
    Ref<QVTutorialStepDef> definition;
    if (LDefinitionProxy<QVTutorialDef> running = QVTutorial::currentTutorialOfShared())
        definition = running.get()->tutorialDefForStep(step);
    // Passed on even when no tutorial runs or the step is unknown: the null definition makes the
    // next call complete the target at once.
    return runForTutorialDef_withTarget_context(std::move(definition), target, std::move(context));
}

bool QVTutorialIGCController::runForTutorialTip(std::string_view tip)
{
    return runForTutorialTip_withTarget(tip, nullptr);
}

// Tips are looked up by name, so they need no running tutorial.
bool QVTutorialIGCController::runForTutorialTip_withTarget(std::string_view tip, QVTutorialIGCProtocol* target)
{
    return runForTutorialDef_withTarget_context(QVTutorialDef::tutorialStepDefForTip(tip), target, nullptr);
}

// Returns true only when a new overlay went up. A false result can mean two things: another step
// is still shown and the target was not touched, or there was no definition and the target has
// already been told it is complete.
bool QVTutorialIGCController::runForTutorialDef_withTarget_context(
    Ref<QVTutorialStepDef> step, QVTutorialIGCProtocol* target, Ref<Object> context)
{
    OverlayState& state = overlayState();
    // Checked before the shared state is written, so the step on screen keeps its own target and
    // context.
    if (state.shown)
        return false;
    // Stored before anything else, because both liveTarget() and the completion call read the
    // target from here.
    state.target = target;
    state.targetOwner = target ? Weak<Object>(dynamic_cast<Object*>(target)) : Weak<Object>();
    state.context = target ? std::move(context) : nullptr;
    // A missing step counts as finished right away, so a flow waiting for its target's completion
    // still goes on. Neither Began nor Ended is posted.
    if (!step) {
        notifyDelegateIGCComplete();
        return false;
    }
    Ref<QVTutorialIGCController> overlay = makeRef<QVTutorialIGCController>(std::move(step));
    // The overlay becomes the shown one only after this. If the target calls isRunning() while
    // supplying its text, it still gets false.
    overlay->build(liveTarget(), state.context.get());
    state.shown = overlay;
    QVTutorial::setOverlayShown(true);
    log(LogLevel::Info, LogGroup::Tutorial,
        "show step " + overlay->tutorialDef()->definitionIdentifier() + " of "
            + (QVTutorial::currentTutorialOfShared() ? QVTutorial::currentTutorialOfShared().definitionIdentifier()
                                                     : std::string("no tutorial")));
    // Posted last, so listeners find the overlay in place and can already set its hole or arrow.
    postStateChange(QVTutorial::kTutorialStateChangeBegan);
    return true;
}

// Builds the views from back to front: shade, dialog, arrow. The later ones are added on top.
void QVTutorialIGCController::build(QVTutorialIGCProtocol* target, Object* context)
{
    LDefinitionProxy<QVTutorialDefaultDef> look = QVTutorialDefaultDef::getDefault();
    const Rect frame = screenFrame();
    m_rootView = makeRef<QVTutorialRootView>(frame);
    m_rootView->setBackgroundColor(kClear);
    // Without a town view the root is attached to nothing, yet the step still counts as shown.
    if (QVTownViewController* town = QVTownViewController::townVC())
        if (View* townView = town->view())
            townView->addSubview(*m_rootView);

    // Placed at (0, 0) in the root whatever the frame's origin, so both views share coordinates
    // for the hole and the touches.
    m_backgroundView = makeRef<QVTutorialBackgroundView>(Rect::make(0, 0, frame.size.width, frame.size.height));
    m_backgroundView->setAlpha(look->backgroundLayerOpacity());
    m_backgroundView->setBackgroundColor(look->backgroundColor());
    m_rootView->addSubview(*m_backgroundView);

    const std::string key = m_tutorialDef->textKey();
    // A step without a text key gets no dialog, only the shade and arrow.
    if (!key.empty()) {
        std::optional<std::string> text;
        // The text comes from the target with its context, then from the target alone, then from
        // the string table. Only an absent answer moves on to the next source; an empty string is
        // taken as the text.
        if (target && context)
            text = target->replacementStringForString_context(key, *context);
        if (target && !text)
            text = target->replacementStringForString(key);
        if (!text)
            text = LStringTable::sharedStrings()->stringForKey(key);
        // The 300 by 300 is only a starting size: the setup call works out the real one.
        m_dialogView = makeRef<QVTutorialDialog>(Rect::make(0, 0, 300, 300));
        m_dialogView->setupForDefinition_bodyText(*m_tutorialDef, *text);
        m_rootView->addSubview(*m_dialogView);
    }

    Ref<Image> arrow = UIImage::assetImageNamed("Tutorial_Arrow.png");
    m_arrowImageView = makeRef<ImageView>(arrow);
    // A missing image gives a size of 0. The arrow stays hidden until pointArrow() places it.
    m_arrowImageView->setFrame(Rect::make(0, 0, arrow ? arrow->size().width : 0, arrow ? arrow->size().height : 0));
    m_arrowImageView->setHidden(true);
    m_rootView->addSubview(*m_arrowImageView);
    m_rootView->backgroundView = m_backgroundView;
}

void QVTutorialIGCController::tearDownViews()
{
    // The bounce repeats without end, so it has to be stopped explicitly.
    if (m_arrowImageView)
        m_arrowImageView->layer().removeAllAnimations();
    if (m_rootView) {
        m_rootView->backgroundView = nullptr;
        m_rootView->removeFromSuperview();
    }
    m_rootView = nullptr;
    m_backgroundView = nullptr;
    m_dialogView = nullptr;
    m_arrowImageView = nullptr;
}

// Completion comes after the step has moved and the overlay is gone, so a target may start the
// next step from its callback; earlier, that run would be refused. From step 3, the callback
// already sees the tracker at 4.
void QVTutorialIGCController::dismiss()
{
    if (!overlayState().shown)
        return;
    setTownGesturesDisabled(false);
    setToStep(QVTutorial::currentStepOfShared() + 1);
    notifyDelegateIGCComplete();
}

// Walks the tracker one step at a time instead of jumping, and stops early at -1 or INT32_MAX. The
// walk is meant for a step ahead of the current one: dismiss() adds 1 and forceToStep() compares
// first. Even when the tracker need not move, the overlay comes down and Ended is posted.
void QVTutorialIGCController::setToStep(int32_t step)
{
    int32_t current = QVTutorial::currentStepOfShared();
    if (current != -1 && current != INT32_MAX && current != step) {
        while (true) {
            QVTutorial::incrementTutorialStep();
            current = QVTutorial::currentStepOfShared();
            if (current == step || current == -1 || current == INT32_MAX)
                break;
        }
    }
    // After the walk and before the notification, so Ended listeners see the new step and no
    // overlay.
    teardown();
    log(LogLevel::Info, LogGroup::Tutorial,
        "step ended; now at step " + std::to_string(QVTutorial::currentStepOfShared()));
    postStateChange(QVTutorial::kTutorialStateChangeEnded);
}

// A tracker already at or past the step leaves both it and the overlay as they are. The target
// gets no completion call on this path.
void QVTutorialIGCController::forceToStep(int32_t step)
{
    if (QVTutorial::currentStepOfShared() < step)
        setToStep(step);
}

// Drops the overlay silently: the target is forgotten first, no Ended is posted and the tracker's
// step does not change.
void QVTutorialIGCController::reset()
{
    OverlayState& state = overlayState();
    state.target = nullptr;
    state.targetOwner = nullptr;
    state.context = nullptr;
    teardown();
}

void QVTutorialIGCController::teardown()
{
    // Moved out first, so isRunning() is already false while the views come down; the local Ref
    // keeps the controller alive until that is done.
    Ref<QVTutorialIGCController> shown = std::move(overlayState().shown);
    QVTutorial::setOverlayShown(false);
    if (shown)
        shown->tearDownViews();
}

bool QVTutorialIGCController::isRunning()
{
    return bool(overlayState().shown);
}

QVTutorialIGCController* QVTutorialIGCController::sharedControler()
{
    // Borrowed, and null when nothing is shown. Don't keep it across a call that may end the step.
    return overlayState().shown.get();
}

QVTutorialRootView* QVTutorialIGCController::rootView()
{
    QVTutorialIGCController* shown = sharedControler();
    return shown ? shown->m_rootView.get() : nullptr;
}

// The view belongs to the root from here on and leaves the screen with the step.
void QVTutorialIGCController::addView(View& view)
{
    if (QVTutorialRootView* root = rootView())
        root->addSubview(view);
}

void QVTutorialIGCController::setHidden(bool hidden)
{
    if (QVTutorialRootView* root = rootView())
        root->setHidden(hidden);
}

// Does not move the dialog by itself; a hidden arrow is simply left out the next time
// keepDialogClear() runs.
void QVTutorialIGCController::setArrowHidden(bool hidden)
{
    if (QVTutorialIGCController* shown = sharedControler(); shown && shown->m_arrowImageView)
        shown->m_arrowImageView->setHidden(hidden);
}

void QVTutorialIGCController::setClipRect(const Rect& rect)
{
    QVTutorialIGCController* shown = sharedControler();
    if (!shown || !shown->m_backgroundView)
        return;
    // build() gave the view a plain background colour, which would also fill the hole. From here
    // on drawRect() alone paints the shade.
    shown->m_backgroundView->setBackgroundColor(kClear);
    shown->m_backgroundView->setClipRect(rect);
    shown->keepDialogClear();
}

void QVTutorialIGCController::setClipOval(const Rect& rect)
{
    QVTutorialIGCController* shown = sharedControler();
    if (!shown || !shown->m_backgroundView)
        return;
    shown->m_backgroundView->setBackgroundColor(kClear);
    // The dialog is not moved here, because keepDialogClear() knows only the rectangular hole. A
    // step with an oval can name its target through keepDialogBeside().
    shown->m_backgroundView->setClipOval(rect);
}

void QVTutorialIGCController::pointArrowAtPoint_fromDirection(Point point, QVTutorialArrowDirection direction)
{
    if (QVTutorialIGCController* shown = sharedControler())
        shown->pointArrow(point, direction);
}

// Puts the arrow's tip on the point, turns the image to match, moves the dialog out of the way and
// starts the bounce. Point and direction are remembered for resumeArrowAnimation().
void QVTutorialIGCController::pointArrow(Point point, QVTutorialArrowDirection direction)
{
    if (!m_arrowImageView)
        return;
    m_arrowImageView->setHidden(false);
    m_arrowDir = direction;
    m_arrowPoint = point;
    const Size size = m_arrowImageView->frame().size;
    Point centre = point;
    // Directions 0 to 3 put the arrow above, below, left and right of the point, shifted by half
    // its size. A 60 by 60 arrow for (200, 100) from direction 0 gets its centre at (200, 70) and
    // so ends at y = 100.
    switch (direction) {
    case 0:
        centre.y -= std::trunc(size.height / 2);
        break;
    case 1:
        centre.y += std::trunc(size.height / 2);
        break;
    case 2:
        centre.x -= std::trunc(size.width / 2);
        break;
    case 3:
        centre.x += std::trunc(size.width / 2);
        break;
    default:
        centre = Point { 0, 0 };
        break;
    }
    // With the anchor in the middle, the rotation turns the arrow in place and setCenter() sets
    // the image's middle.
    m_arrowImageView->layer().setAnchorPoint(Point { 0.5f, 0.5f });
    // The artwork points left.
    constexpr float kPi = std::numbers::pi_v<float>;
    switch (direction) {
    case 0:
        m_arrowImageView->setTransform(AffineTransform::rotation(-kPi / 2));
        break;
    case 1:
        m_arrowImageView->setTransform(AffineTransform::rotation(kPi / 2));
        break;
    case 2:
        m_arrowImageView->setTransform(AffineTransform::rotation(kPi));
        break;
    case 3:
        m_arrowImageView->setTransform(AffineTransform {});
        break;
    default:
        break;
    }
    m_arrowImageView->setCenter(centre);
    // Done before the bounce starts changing the arrow's frame, as the dialog is placed from the
    // arrow's resting centre.
    keepDialogClear();
    bounceArrow(direction);
}

// Joins the focus rectangle, the hole and the visible arrow into one area and has the dialog
// placed clear of it. The controls go along separately because avoiding them is only a preference.
void QVTutorialIGCController::keepDialogClear()
{
    if (!m_dialogView)
        return;
    const Rect screen = screenFrame();
    Rect target = m_focusRect;
    if (m_backgroundView) {
        // A hole as large as the screen is the full-screen one: nothing to keep clear of.
        const Rect hole = m_backgroundView->clipRect();
        if (!(hole.size.width >= screen.size.width && hole.size.height >= screen.size.height))
            target = unionOf(target, hole);
    }
    if (m_arrowImageView && !m_arrowImageView->isHidden()) {
        // The arrow's square, whichever way it is turned, and the 20 points it bounces.
        const Size size = m_arrowImageView->bounds().size;
        // At least a point wide, so that an arrow without its image still counts.
        const float side = std::max({ 1.0f, size.width, size.height });
        const Point centre = m_arrowImageView->center();
        Rect arrow = Rect::make(centre.x - side / 2, centre.y - side / 2, side, side);
        // Stretches the square away from the point, the way bounceArrow() moves. For a 60-point
        // arrow centred at (200, 70) from direction 0, (170, 40, 60, 60) becomes (170, 20, 60,
        // 80). The 20 here must match the 20 there.
        switch (m_arrowDir) {
        case 0:
            arrow.origin.y -= 20;
            arrow.size.height += 20;
            break;
        case 1:
            arrow.size.height += 20;
            break;
        case 2:
            arrow.origin.x -= 20;
            arrow.size.width += 20;
            break;
        case 3:
            arrow.size.width += 20;
            break;
        default:
            break;
        }
        target = unionOf(target, arrow);
    }
    m_dialogView->placeClearOf(target, screen, m_controls);
}

void QVTutorialIGCController::animateArrow(QVTutorialArrowDirection direction)
{
    if (QVTutorialIGCController* shown = sharedControler())
        shown->bounceArrow(direction);
}

// Animates the frame between its resting place and one 20 points away from the target, half a
// second each way, until the animations are removed.
void QVTutorialIGCController::bounceArrow(QVTutorialArrowDirection direction)
{
    if (!m_arrowImageView)
        return;
    Rect target = m_arrowImageView->frame();
    switch (direction) {
    case 0:
        target.origin.y -= 20;
        break;
    case 1:
        target.origin.y += 20;
        break;
    case 2:
        target.origin.x -= 20;
        break;
    case 3:
        target.origin.x += 20;
        break;
    default:
        break;
    }
    // Held weakly so that the endless animation does not keep the arrow alive after its overlay is
    // gone.
    Weak<ImageView> weakArrow(m_arrowImageView.get());
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        0.5, 0, ViewAnimationOptionAllowUserInteraction | ViewAnimationOptionRepeat | ViewAnimationOptionAutoreverse,
        [weakArrow, target] {
            if (Ref<ImageView> arrow = weakArrow.lock())
                arrow->setFrame(target);
        },
        nullptr);
}

// Places the arrow anew from the remembered point and direction instead of its present frame,
// which the bounce has changed.
void QVTutorialIGCController::resumeArrowAnimation()
{
    QVTutorialIGCController* shown = sharedControler();
    if (!shown || !shown->m_arrowImageView)
        return;
    Size size = shown->m_arrowImageView->frame().size;
    shown->m_arrowImageView->setFrame(Rect::make(0, 0, size.width, size.height));
    shown->pointArrow(shown->m_arrowPoint, shown->m_arrowDir);
}

// Lasts until dismiss(), which turns the town's gestures on again.
void QVTutorialIGCController::disableIsoActions()
{
    setTownGesturesDisabled(true);
}

// Tells the target once that its step is over. The shared fields are emptied before the call, so a
// new step started from the callback can store its own target without having it wiped afterwards.
void QVTutorialIGCController::notifyDelegateIGCComplete()
{
    OverlayState& state = overlayState();
    QVTutorialIGCProtocol* target = liveTarget();
    // Keeps the target alive through the callbacks, even if they release its last other owner.
    Ref<Object> owner = state.targetOwner.lock();
    Ref<Object> context = std::move(state.context);
    state.target = nullptr;
    state.targetOwner = nullptr;
    if (!target)
        return;
    // A true answer means the target has dealt with the completion; otherwise the plain
    // igcComplete() follows.
    if (context && target->igcCompleteWithContext(*context))
        return;
    target->igcComplete();
}

// Gives the middle of the edge that the arrow comes from. For (100, 50, 80, 40), directions 0 to 3
// give (140, 50), (140, 90), (100, 70) and (180, 70).
Point QVTutorialIGCController::focusPointForRect_arrowDir(const Rect& rect, QVTutorialArrowDirection direction)
{
    const float x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    switch (direction) {
    case 0:
        return { x + w / 2, y };
    case 1:
        return { x + w / 2, y + h };
    case 2:
        return { x, y + h / 2 };
    case 3:
        return { x + w, y + h / 2 };
    default:
        QV_ASSERT(false, "Invalid Arrow Direction");
        return { x, y };
    }
}

Point QVTutorialIGCController::focusPointForView_arrowDir(const View* view, QVTutorialArrowDirection direction)
{
    return focusPointForRect_arrowDir(QVViewExtensions::convertToTutorialRect(view), direction);
}

bool QVTutorialIGCController::runTutorialForStep_focusView(int32_t step, const View* view)
{
    // Taken before the step runs, so it describes the view as it was before any Began listener
    // could change the layout.
    const Rect rect = QVViewExtensions::convertToTutorialRect(view);
    bool shown = runTutorialForStep(step);
    setClipRect(rect);
    return shown;
}

bool QVTutorialIGCController::runTutorialForStep_focusView_arrowDirection(
    int32_t step, const View* view, QVTutorialArrowDirection direction)
{
    return runTutorialForStep_withTarget_focusView_arrowDirection(step, nullptr, view, direction);
}

bool QVTutorialIGCController::runTutorialForStep_withTarget_focusView_arrowDirection(
    int32_t step, QVTutorialIGCProtocol* target, const View* view, QVTutorialArrowDirection direction)
{
    const Rect rect = QVViewExtensions::convertToTutorialRect(view);
    bool shown = runTutorialForStep_withTarget(step, target);
    // The hole and arrow act on the shown overlay, so they follow the run call; both use the
    // rectangle measured before it.
    setClipRect(rect);
    pointArrowAtPoint_fromDirection(focusPointForRect_arrowDir(rect, direction), direction);
    return shown;
}

// Replaces the earlier focus rectangle. The dialog stays near this area without a hole being cut
// for it.
void QVTutorialIGCController::keepDialogBeside(const Rect& rect)
{
    if (QVTutorialIGCController* overlay = sharedControler()) {
        overlay->m_focusRect = rect;
        overlay->keepDialogClear();
    }
}

void QVTutorialIGCController::keepDialogOffView(const View* view)
{
    QVTutorialIGCController* overlay = sharedControler();
    if (!overlay || !view)
        return;
    // Adds up over the step, unlike the single focus rectangle. The list belongs to this overlay,
    // so the next step starts with its own.
    overlay->m_controls.push_back(QVViewExtensions::convertToTutorialRect(view));
    overlay->keepDialogClear();
}

bool QVTutorialIGCController::runFullScreenTutorialForStep_focusView_arrowDirection(
    int32_t step, const View* view, QVTutorialArrowDirection direction)
{
    const Rect rect = QVViewExtensions::convertToTutorialRect(view);
    bool shown = runTutorialForStep(step);
    // Set before the hole, since setClipRect() already places the dialog. A full-screen hole is
    // ignored there, which leaves this rectangle to say where the target is.
    if (QVTutorialIGCController* overlay = sharedControler())
        overlay->m_focusRect = rect;
    // A hole the size of the screen leaves no shade and lets touches through to the game, while
    // the arrow still shows where to tap.
    setClipRect(screenFrame());
    pointArrowAtPoint_fromDirection(focusPointForRect_arrowDir(rect, direction), direction);
    return shown;
}
