/*
 * Implements the shared base of the screens and the dimmed wait view. Much of the base is
 * placement: menuScreenSize gives the size menus are laid out in, makeIPadMenuStage gives a view
 * that size and doubles it, and setBottomCenterForIPad places a popup in the same coordinates. The
 * clean-up hook is reached from viewDidUnload, or from the destructor when the view is still
 * loaded. The wait view builds its children once, then is shown and dismissed by adding it to a
 * host and removing it again.
 */
#include "view/widgets/QVViewController.h"

#include "base/core/UIScreenHelpers.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Colors.h"
#include "view/widgets/QVViewExtensions.h"

using namespace platform;

QV_DEFINE_CLASS(QVViewController, LViewController, builder)
{
}
QV_DEFINE_CLASS(RQActivityIndicatorView, platform::View, builder)
{
}

// ---- QVViewController

QVViewController::QVViewController(std::string nibName)
    : LViewController(std::move(nibName))
{
}

QVViewController::~QVViewController()
{
    // A virtual call would end up here too, since the subclass part is already destroyed. Hence a
    // subclass with clean-up of its own has to run it from its own destructor.
    if (isViewLoaded())
        QVViewController::cleanupViewOnUnload();
    m_forcedLoadedView = nullptr;
    NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVViewController::unsubscribe_object(std::string_view name, const Object* object)
{
    NotificationCenter::defaultCenter().removeObserver_name_object(*this, name, object);
}

void QVViewController::setForcedLoadedView()
{
    // A repeated call keeps the view that is already held and does not ask for it again.
    if (m_forcedLoadedView)
        return;
    m_forcedLoadedView = Ref<View>(view());
}

void QVViewController::viewDidUnload()
{
    // The base class unloads first, so an override of cleanupViewOnUnload runs after that work is
    // done.
    LViewController::viewDidUnload();
    cleanupViewOnUnload();
}

bool QVViewController::isForIPad()
{
    return QVViewExtensions::isForIPad();
}

bool QVViewController::shouldAutorotateToInterfaceOrientation(DeviceOrientation orientation) const
{
    return orientation == DeviceOrientation::LandscapeLeft || orientation == DeviceOrientation::LandscapeRight;
}

Size QVViewController::menuScreenSize()
{
    UIScreen::Screen screen = UIScreen::mainScreen();
    Size size = UIScreen::rotatedApplicationFrame(&screen).size;
    if (!isForIPad())
        return size;
    return { size.width / kIPadMenuScale, size.height / kIPadMenuScale };
}

void QVViewController::makeIPadMenuStage(View& view)
{
    if (!isForIPad())
        return;
    UIScreen::Screen screen = UIScreen::mainScreen();
    Rect whole = UIScreen::rotatedApplicationFrame(&screen);
    Size stage = menuScreenSize();
    // Cleared first, so that the bounds and centre are set on an unscaled view even when this is
    // called again for the same stage.
    view.setTransform(AffineTransform {});
    view.setBounds(Rect::make(0, 0, stage.width, stage.height));
    // Scaling works about the centre: a 512 x 384 stage centred at (512, 384) grows by 256 and 192
    // points to either side and so covers 1024 x 768.
    view.setCenter({ whole.origin.x + whole.size.width / 2, whole.origin.y + whole.size.height / 2 });
    view.setTransform(AffineTransform::scale(kIPadMenuScale, kIPadMenuScale));
    // Drawn with the pixels of its size on screen, not enlarged from the stage's.
    view.setSubtreeContentsScale(kIPadMenuScale);
}

View* QVViewController::menuHostViewOnIPadStage(LViewController& menu, View* stage, View& whole)
{
    if (!stage)
        return &whole;
    const std::string& nib = menu.nibName();
    // Looks at the file the name resolves to, not at the name itself. A menu without a nib name
    // goes on the stage.
    if (!nib.empty() && Bundle::pathForLayout(nib).ends_with("~iPad.json"))
        return &whole;
    return stage;
}

void QVViewController::setBottomCenterForIPad()
{
    if (!isForIPad())
        return;
    View& v = *view();
    Rect frame = v.frame();
    Size screen = menuScreenSize();
    // A popup of 300 x 200 on the 512 x 384 stage lands at (106, 184).
    frame.origin = { (screen.width - frame.size.width) / 2, screen.height - frame.size.height };
    v.setFrame(frame);
}

void QVViewController::parentMenuToBottomOfScreen()
{
    UIScreen::Screen screen = UIScreen::mainScreen();
    Rect app = UIScreen::rotatedApplicationFrame(&screen);
    View& v = *view();
    Rect frame = v.frame();
    // Uses the full height of the application frame, not the halved stage, so the parent should
    // span that frame. The x stays as it was.
    frame.origin.y = app.size.height - frame.size.height;
    v.setFrame(frame);
}

void QVViewController::setStandardMenuTransition()
{
    setMenuPopTransition(3);
    setMenuPushTransition(4);
}

void QVViewController::setInstantMenuTransition()
{
    setMenuPopTransition(0);
    setMenuPushTransition(0);
}

// ---- RQActivityIndicatorView

RQActivityIndicatorView::RQActivityIndicatorView()
{
    build();
}

RQActivityIndicatorView::RQActivityIndicatorView(const Rect& frame)
    : View(frame)
{
    build();
}

RQActivityIndicatorView::~RQActivityIndicatorView() = default;

void RQActivityIndicatorView::build()
{
    // The width is read once, at construction; nothing in this class lays the children out again
    // if the frame changes later.
    float width = frame().size.width;
    m_activityIndicator = makeRef<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
    Rect spinner = m_activityIndicator->frame();
    // In a view 480 wide, a spinner 20 wide starts at x 230.
    spinner.origin = { float(double(width) * 0.5 - double(spinner.size.width) * 0.5), 180 };
    m_activityIndicator->setFrame(spinner);
    m_activityLabel = makeRef<QVFontLabel>(Rect::make(0, 220, width, 60));
    m_activityLabel->setTextColor(whiteColor());
    m_activityLabel->setTextAlignment(TextAlignment::Center);
    m_activityLabel->setBackgroundColor(clearColor());
    m_activityLabel->setNumberOfLines(0);
    setBackgroundColor(colorWithAlphaComponent(blackColor(), 0.75f));
    addSubview(*m_activityIndicator);
    addSubview(*m_activityLabel);
}

void RQActivityIndicatorView::showIndicatorViewWithMessage_inView(const std::string& message, View& host)
{
    // Cleared on each showing, so the same view can be shown again after a dismissal.
    m_dismissed = false;
    m_activityLabel->setText(message);
    m_activityIndicator->startAnimating();
    host.addSubview(*this);
}

void RQActivityIndicatorView::dismissIndicatorView()
{
    // The host may hold the last reference, so removal could destroy this view while the method is
    // still running.
    Ref<RQActivityIndicatorView> protect(this);
    m_dismissed = true;
    m_activityIndicator->stopAnimating();
    removeFromSuperview();
}
