/*
 * Runs the edit-mode overlay: the layout fills four outlets through the registered properties,
 * viewDidLoad styles those that exist, and applyDelegate copies the delegate's text and
 * done-button choice into them. The delegate and the view can arrive in either order, because
 * setDelegate and viewDidLoad both end in applyDelegate, which does nothing until it has both a
 * delegate and a description frame. A press goes back the other way, through exitClicked to the
 * delegate.
 */
#include "screens/town/QVEditModeViewController.h"

#include "screens/town/QVTownServices.h"

#include "base/core/LAudioSystem.h"
#include "base/core/UIScreenHelpers.h"
#include "base/network/resources/UIImageResources.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"

#include "platform/ui/Colors.h"

#include <cmath>

using namespace platform;

QV_DEFINE_CLASS(QVEditModeViewController, LViewController, builder)
{
    builder.property(
        "editDoneFrame", &QVEditModeViewController::editDoneFrame, &QVEditModeViewController::setEditDoneFrame);
    builder.property(
        "exitEditButton", &QVEditModeViewController::exitEditButton, &QVEditModeViewController::setExitEditButton);
    builder.property("editDescriptionFrame", &QVEditModeViewController::editDescriptionFrame,
        &QVEditModeViewController::setEditDescriptionFrame);
    builder.property("hoplinFrame", &QVEditModeViewController::hoplinFrame, &QVEditModeViewController::setHoplinFrame);
}

QVEditModeViewController::QVEditModeViewController()
    : LViewController("QVEditMode")
{
    LFrame::staticClass();
    LButton::staticClass();
    declareLayoutAction("exitClicked", &QVEditModeViewController::exitClicked);
    setMenuPushTransition(4);
    setMenuPopTransition(3);
}

void QVEditModeViewController::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    m_editDoneFrame = nullptr;
    m_exitEditButton = nullptr;
    m_editDescriptionFrame = nullptr;
    m_hoplinFrame = nullptr;
}

void QVEditModeViewController::deallocIBOutlets()
{
    LViewController::deallocIBOutlets();
    resetIBOutlets();
}

void QVEditModeViewController::resetProperties()
{
    LViewController::resetProperties();
    // The delegate is a bare pointer that this controller does not own, so a reset only forgets
    // it.
    m_delegate = nullptr;
}

void QVEditModeViewController::viewDidLoad()
{
    LViewController::viewDidLoad();
    view()->setFrame(UIScreen::mainRotatedApplicationFrame());
    view()->setBackgroundColor(clearColor());
    if (m_editDescriptionFrame) {
        m_editDescriptionFrame->setFrameBackgroundColor(colorWithRed_green_blue_alpha(0, 0, 0, 0.5f));
        m_editDescriptionFrame->textColor = whiteColor();
        m_editDescriptionFrame->setCornerRadius(3);
        m_editDescriptionFrame->textStyle = 2;
    }
    if (m_hoplinFrame) {
        m_hoplinFrame->setFrameBackgroundColor(std::nullopt);
        m_hoplinFrame->setBackgroundColor(clearColor());
        m_hoplinFrame->setImage(UIImage::assetImageNamed("Icon_PopupBunny"));
    }
    if (m_editDoneFrame) {
        m_editDoneFrame->setFrameBackgroundColor(std::nullopt);
        m_editDoneFrame->setImage(UIImage::assetImageNamed("Icon_CheckButtonLarge"));
        m_editDoneFrame->useImageAsHighlight = true;
    }
    QVTownTutorialServices::shared()->loadViewForTutorial(*this);
    // Covers a delegate set before the view loaded, when applyDelegate found no description frame
    // and returned early.
    applyDelegate();
}

void QVEditModeViewController::setDelegate(QVEditModeVCDelegate* delegate)
{
    // Setting the same delegate again does not read it again, so this is no way to refresh a
    // changed text.
    if (delegate == m_delegate)
        return;
    m_delegate = delegate;
    applyDelegate();
}

void QVEditModeViewController::applyDelegate()
{
    // A null delegate stops here too: clearing the delegate leaves the last text and button state
    // as they were.
    if (!m_delegate || !m_editDescriptionFrame)
        return;
    m_editDescriptionFrame->setText(m_delegate->descriptionText());
    const bool done = m_delegate->displayDoneButton();
    if (done && m_editDoneFrame) {
        // The text keeps clear of the done button that overlaps the frame's right end.
        const float overlap
            = std::trunc(m_editDescriptionFrame->frame().size.width - m_editDoneFrame->frame().origin.x);
        // With a description frame 300 wide and a done frame starting at x 260, the overlap is 40,
        // giving an inset of -40 and a margin of 40.
        m_editDescriptionFrame->textHorizontalInset = -static_cast<int32_t>(overlap);
        m_editDescriptionFrame->textHorizontalMargin = static_cast<int32_t>(overlap);
    } else {
        m_editDescriptionFrame->textHorizontalInset = 0;
        m_editDescriptionFrame->textHorizontalMargin = 0;
    }
    if (m_exitEditButton)
        m_exitEditButton->setHidden(!done);
    if (m_editDoneFrame)
        m_editDoneFrame->setHidden(!done);
}

void QVEditModeViewController::exitClicked()
{
    LAudioSystem::sharedSystem()->playUISound(2);
    // The click sound plays whether or not a delegate is there to act on it.
    if (m_delegate)
        m_delegate->exitEditModeClicked();
}
