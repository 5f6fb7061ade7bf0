/*
 * Runs modal alerts: a base controller with a title and a close button, and a subclass that adds a
 * body text, OK and cancel. Setters store their value and call the virtual refreshView, which
 * copies the stored state into whichever outlets exist; viewDidLoad refreshes again, so values set
 * before loading still reach the screen. show puts the controller into a modal dialog, and the
 * click handlers tell a delegate first and dismiss that dialog afterwards.
 */
#include "view/uilib/LAlertViewController.h"

#include "platform/foundation/LogGroups.h"
#include "view/uilib/LButton.h"
#include "view/uilib/QVFontLabel.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"

#include <cmath>

using platform::Color;

namespace {

// The interface sound of a cancel click.
constexpr QVUISound kCancelClickSound = 4;

// Lets the setter skip a refresh when nothing has changed. Two missing texts are equal; a missing
// one and an empty one are not.
bool sameAttributedText(
    const std::optional<platform::AttributedText>& a, const std::optional<platform::AttributedText>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->text != b->text || a->runs.size() != b->runs.size())
        return false;
    for (size_t i = 0; i < a->runs.size(); ++i) {
        const platform::TextRun& x = a->runs[i];
        const platform::TextRun& y = b->runs[i];
        // Fonts are compared by identity, so equal fonts held in two objects count as a change,
        // which costs no more than an extra refresh.
        if (x.location != y.location || x.length != y.length || x.font.get() != y.font.get() || x.color != y.color)
            return false;
    }
    return true;
}

} // namespace

// ---- LAlertViewController

QV_DEFINE_CLASS(LAlertViewController, LViewController, builder)
{
    // Layouts refer to outlets by these strings, so renaming one means changing the layouts too.
    builder.property("titleLabel", &LAlertViewController::titleLabel, &LAlertViewController::setTitleLabel);
    builder.property("closeButton", &LAlertViewController::closeButton, &LAlertViewController::setCloseButton);
}

LAlertViewController::LAlertViewController()
    : LAlertViewController("LAlertViewController")
{
}

LAlertViewController::LAlertViewController(std::string nibName)
    : LViewController(std::move(nibName))
{
    // The layouts name the library's label and button.
    QVFontLabel::staticClass();
    // Touching the classes here, before a layout is loaded, makes them known by name.
    LButton::staticClass();
    declareLayoutAction("closeClicked", &LAlertViewController::closeClicked);
}

LAlertViewController::~LAlertViewController()
{
    // Inside a destructor virtual calls stop at the class being destroyed, so these reach this
    // class's versions and not a subclass's.
    deallocIBOutlets();
    resetProperties();
}

void LAlertViewController::show()
{
    platform::View* root = platform::Services::get<LRootViewControllerServices>()->rootView();
    // Without a root view the alert is logged and not shown, and m_dialog keeps its earlier value.
    if (!root) {
        platform::log(platform::LogLevel::Error, LogGroup::LAlertViewController,
            "no root view to show the alert \"" + m_titleString + "\" in");
        return;
    }
    m_dialog = makeRef<LAlertViewModalDialog>();
    m_dialog->showWithController_inView(*this, *root);
}

void LAlertViewController::dismissDialog()
{
    // Null when the alert has not been shown, in which case dismissing does nothing.
    if (m_dialog)
        m_dialog->dismiss();
}

void LAlertViewController::closeClicked()
{
    // The delegate or the dismissal may let go of the last other reference; this one keeps the
    // controller alive until the handler returns.
    Ref<LAlertViewController> keep(*this);
    // The delegate hears of it while the dialog is still up.
    if (LViewControllerDelegate* dismissDelegate = showDismissDelegate())
        dismissDelegate->viewControllerDismissed(*this);
    dismissDialog();
}

void LAlertViewController::setTitle(const std::string& title)
{
    m_titleString = title;
    // Dispatches to the subclass's refreshView, so a new title also rewrites the subclass's
    // outlets.
    refreshView();
}

void LAlertViewController::refreshView()
{
    // The label is missing until the layout is loaded; the stored string waits for the refresh in
    // viewDidLoad.
    if (m_titleLabel)
        m_titleLabel->setText(m_titleString);
}

void LAlertViewController::viewDidLoad()
{
    LViewController::viewDidLoad();
    auto* imageView = dynamic_cast<platform::ImageView*>(view());
    // The box picture is drawn by the controller's own view, so the layout's root has to be an
    // image view.
    QV_ASSERT(imageView, "the alert's view is no image view");
    Ref<platform::Image> box = platform::Images::imageNamed("dialogbox.png");
    // A cap of -1 (no picture) shows nothing.
    float topCap = box ? std::trunc(box->size().height / 2 - 1) : -1;
    // The cap sits just above the middle, leaving the rows around it to stretch: a height of 40
    // gives 40 / 2 - 1 = 19, and 41 gives 19.5, cut to 19.
    imageView->setImage(box ? box->stretchableImageWithLeftCapWidth_topCapHeight(0, topCap) : Ref<platform::Image>());
    imageView->setBackgroundColor(platform::clearColor());
    if (m_titleLabel) {
        m_titleLabel->setZFont(QVUIConstants::defaultFontOfSize(14));
        m_titleLabel->setTextColor(Color { 0, 0, 0, 1 });
    }
    if (m_closeButton) {
        m_closeButton->setBackgroundImage_forState(
            platform::Images::imageNamed("exit_x.png"), platform::ControlStateNormal);
        m_closeButton->setBackgroundImage_forState(
            platform::Images::imageNamed("exit_x_pressed.png"), platform::ControlStateHighlighted);
        m_closeButton->clickSound = kCancelClickSound;
    }
    // Comes after the outlets are set up. In a subclass it runs the overriding refreshView, before
    // the rest of the subclass's viewDidLoad.
    refreshView();
}

void LAlertViewController::resetIBOutlets()
{
    // Overrides of the outlet and property resets call the parent first and then clear their own
    // fields; a new outlet needs a line in both resetIBOutlets and deallocIBOutlets.
    LViewController::resetIBOutlets();
    m_titleLabel = nullptr;
    m_closeButton = nullptr;
}

void LAlertViewController::deallocIBOutlets()
{
    LViewController::deallocIBOutlets();
    m_titleLabel = nullptr;
    m_closeButton = nullptr;
}

void LAlertViewController::resetProperties()
{
    LViewController::resetProperties();
    m_tag.clear();
}

// ---- LOKAlertViewController

QV_DEFINE_CLASS(LOKAlertViewController, LAlertViewController, builder)
{
    // Adds to the outlets of the parent class, whose title label and close button remain available
    // to the layout.
    builder.property("okButton", &LOKAlertViewController::okButton, &LOKAlertViewController::setOkButton);
    builder.property("cancelButton", &LOKAlertViewController::cancelButton, &LOKAlertViewController::setCancelButton);
    builder.property("textLabel", &LOKAlertViewController::textLabel, &LOKAlertViewController::setTextLabel);
}

LOKAlertViewController::LOKAlertViewController()
    : LAlertViewController("LOKAlertViewController")
{
    // The parent constructor has already declared closeClicked, so just the two new actions are
    // added.
    declareLayoutAction("okClicked", &LOKAlertViewController::okClicked);
    declareLayoutAction("cancelClicked", &LOKAlertViewController::cancelClicked);
}

LOKAlertViewController::~LOKAlertViewController()
{
    // Clears this class's fields and, through the parent calls, the inherited ones. The parent
    // destructor then repeats its share on fields that are already empty.
    deallocIBOutlets();
    resetProperties();
}

void LOKAlertViewController::setOkText(const std::string& text)
{
    // The same text again returns early and leaves the outlets alone; the next three setters do
    // likewise, while the hide setters refresh each time.
    if (text == m_okText)
        return;
    m_okText = text;
    refreshView();
}

void LOKAlertViewController::setCancelText(const std::string& text)
{
    if (text == m_cancelText)
        return;
    m_cancelText = text;
    refreshView();
}

void LOKAlertViewController::setBodyText(const std::string& text)
{
    if (text == m_bodyText)
        return;
    m_bodyText = text;
    refreshView();
}

void LOKAlertViewController::setBodyAttributedText(std::optional<platform::AttributedText> text)
{
    // Passing no text counts as a change if one was set, and brings the plain body text back.
    if (sameAttributedText(text, m_bodyAttributedText))
        return;
    m_bodyAttributedText = std::move(text);
    refreshView();
}

void LOKAlertViewController::setHideOk(bool hide)
{
    m_hideOk = hide;
    refreshView();
}

void LOKAlertViewController::setHideCancel(bool hide)
{
    m_hideCancel = hide;
    refreshView();
}

void LOKAlertViewController::setHideClose(bool hide)
{
    m_hideClose = hide;
    refreshView();
}

void LOKAlertViewController::setDelegate(LOKAlertViewControllerDelegate* delegate)
{
    // Held weakly, so the alert does not keep its delegate alive; whoever sets it must own it for
    // as long as the callbacks are wanted.
    m_delegate = Weak<LOKAlertViewControllerDelegate>(delegate);
}

void LOKAlertViewController::setUserInfo(platform::Object* userInfo)
{
    m_userInfo = Weak<platform::Object>(userInfo);
}

void LOKAlertViewController::okClicked()
{
    // Guards against the controller being released during the callback or the dismissal, as in
    // closeClicked.
    Ref<LOKAlertViewController> keep(*this);
    // The locked reference also keeps the delegate alive for the length of the call.
    if (Ref<LOKAlertViewControllerDelegate> told = m_delegate.lock()) {
        // A delegate that answers to both forms gets just the plain one; the form with user info
        // is the fallback.
        if (told->respondsToOkClicked())
            told->okClicked(*this);
        else if (told->respondsToOkClickedWithUserInfo())
            told->okClicked_withUserInfo(*this, userInfo());
    }
    // Runs with or without a delegate, so the click closes the alert in either case.
    dismissDialog();
}

void LOKAlertViewController::cancelClicked()
{
    Ref<LOKAlertViewController> keep(*this);
    // There is no user-info form for cancel, and a delegate that does not respond is passed over.
    if (Ref<LOKAlertViewControllerDelegate> told = m_delegate.lock(); told && told->respondsToCancelClicked())
        told->cancelClicked(*this);
    dismissDialog();
}

void LOKAlertViewController::refreshView()
{
    LAlertViewController::refreshView();
    if (m_okButton) {
        // Outlets are checked one by one, since this may run before loading and a layout may leave
        // some out.
        m_okButton->setTitle_forState(m_okText, platform::ControlStateNormal);
        m_okButton->setHidden(m_hideOk);
    }
    if (m_cancelButton) {
        m_cancelButton->setTitle_forState(m_cancelText, platform::ControlStateNormal);
        m_cancelButton->setHidden(m_hideCancel);
    }
    if (closeButton())
        closeButton()->setHidden(m_hideClose);
    if (m_textLabel) {
        // Attributed text wins over plain text. Both label properties are written in either
        // branch, so switching from one kind to the other leaves nothing of the old one behind.
        if (m_bodyAttributedText) {
            m_textLabel->setZAttributedText(m_bodyAttributedText);
            m_textLabel->setText({});
        } else {
            m_textLabel->setZAttributedText(std::nullopt);
            m_textLabel->setText(m_bodyText);
        }
    }
}

void LOKAlertViewController::viewDidLoad()
{
    // Must come first: the parent checks the view's type and makes the first refresh, on which the
    // steps below build.
    LAlertViewController::viewDidLoad();
    const float centreX = view()->center().x;
    // The remaining button moves to the middle and keeps its height on the panel. This happens
    // once, at load time, so hide flags changed later show or hide buttons without moving them. If
    // both are hidden, the first branch applies.
    if (m_hideOk) {
        if (m_cancelButton)
            m_cancelButton->setCenter({ centreX, m_cancelButton->center().y });
    } else if (m_hideCancel) {
        if (m_okButton)
            m_okButton->setCenter({ centreX, m_okButton->center().y });
    }
    if (m_textLabel) {
        m_textLabel->setZFont(QVUIConstants::defaultFontOfSize(14));
        m_textLabel->setTextColor(Color { 1, 1, 1, 1 });
        // By UIKit's convention zero sets no limit, so a long body can wrap over several lines.
        m_textLabel->setNumberOfLines(0);
    }
    // Either button may be absent from the layout, so the loop skips null entries.
    for (LButton* button : { m_okButton.get(), m_cancelButton.get() })
        if (button)
            button->setTitleColor_forState(Color { 1, 1, 1, 1 }, platform::ControlStateNormal);
}

void LOKAlertViewController::resetIBOutlets()
{
    LAlertViewController::resetIBOutlets();
    m_okButton = nullptr;
    m_cancelButton = nullptr;
    m_textLabel = nullptr;
}

void LOKAlertViewController::deallocIBOutlets()
{
    LAlertViewController::deallocIBOutlets();
    m_okButton = nullptr;
    m_cancelButton = nullptr;
    m_textLabel = nullptr;
}

void LOKAlertViewController::resetProperties()
{
    LAlertViewController::resetProperties();
    // Clearing the delegate here cuts off callbacks from any later click.
    m_delegate = nullptr;
    m_userInfo = nullptr;
    m_okText.clear();
    m_cancelText.clear();
    m_bodyText.clear();
    m_bodyAttributedText.reset();
    // Back to the state where all three buttons are shown. The fields are written directly, so the
    // outlets do not change until the next refresh.
    m_hideOk = false;
    m_hideCancel = false;
    m_hideClose = false;
}
