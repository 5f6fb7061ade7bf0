/*
 * Builds a card with one button for each call named in the request and sends a pressed call back
 * through the request. Buttons and code both go through `press`, which refuses a name the request
 * does not list. Operations asked by the host come the other way and are only logged and recorded.
 */
#include "screens/town/QVPlaceholderScreenViewController.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/ui/Button.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Label.h"

#include <algorithm>

using namespace platform;

QV_DEFINE_CLASS(QVPlaceholderScreenViewController, LViewController, builder)
{
}

QVPlaceholderScreenViewController::QVPlaceholderScreenViewController(QVHostedScreenServices::Request request)
    : m_request(std::move(request))
{
}

void QVPlaceholderScreenViewController::loadView()
{
    // A card in the middle of a phone screen, one button a row under the title.
    const float width = 260;
    const float rowHeight = 34;
    // At least one row is counted, so a request without calls still gets a card 60 + 34 = 94 high;
    // three calls give 60 + 102 = 162.
    const float height = 60 + rowHeight * static_cast<float>(std::max<size_t>(m_request.calls.size(), 1));
    // Touches beside the card reach what lies below (a focus popup leaves the town in
    // reach; a full-screen one keeps it behind its modal background).
    Ref<View> root = makeRef<PassThroughView>(Rect::make(0, 0, 480, 320));
    root->setBackgroundColor(clearColor());
    Ref<View> card = makeRef<View>(Rect::make((480 - width) / 2, (320 - height) / 2, width, height));
    card->setBackgroundColor(colorWithRed_green_blue_alpha(0.98f, 0.94f, 0.82f, 0.96f));
    card->setCornerRadius(10);
    root->addSubview(*card);

    Ref<Label> title = Label::labelWithFrame(Rect::make(10, 8, width - 20, 40));
    title->setText(m_request.name);
    title->setFont(Label::boldSystemFontOfSize(15));
    title->setTextColor(colorWithRed_green_blue_alpha(0.35f, 0.22f, 0.1f, 1));
    title->setTextAlignment(TextAlignment::Center);
    title->setAdjustsFontSizeToFitWidth(true);
    card->addSubview(*title);

    // The title ends at 8 + 40 = 48. Buttons start at 52, 86, 120 and so on, each 28 high with a
    // gap of 6.
    float y = 52;
    for (const std::string& call : m_request.calls) {
        Ref<Button> button = Button::buttonWithType(ButtonType::RoundedRect);
        button->setFrame(Rect::make(30, y, width - 60, rowHeight - 6));
        button->setTitle(call);
        std::string name = call;
        // The controller holds the view, which holds the button and its block; a strong reference
        // here would close a cycle and keep the screen alive.
        Weak<QVPlaceholderScreenViewController> weakSelf(this);
        button->addBlock_forControlEvents(
            [weakSelf, name](Control&, Event*) {
                if (Ref<QVPlaceholderScreenViewController> self = weakSelf.lock())
                    self->press(name);
            },
            ControlEventTouchUpInside);
        card->addSubview(*button);
        y += rowHeight;
    }
    setView(root.get());
}

bool QVPlaceholderScreenViewController::press(const std::string& call)
{
    return press(call, Value());
}

bool QVPlaceholderScreenViewController::press(const std::string& call, const Value& argument)
{
    if (std::find(m_request.calls.begin(), m_request.calls.end(), call) == m_request.calls.end())
        return false;
    log(LogLevel::Info, LogGroup::Town, stringWithFormat("placeholder %@: %@", m_request.name, call));
    // Whoever receives the call may let go of this screen, so it holds a reference to itself until
    // `send` has returned.
    Ref<QVPlaceholderScreenViewController> protect(this);
    m_request.send(call, argument);
    return true;
}

void QVPlaceholderScreenViewController::performHostedOperation(const std::string& operation, const Value&)
{
    log(LogLevel::Info, LogGroup::Town, stringWithFormat("placeholder %@ asked to %@", m_request.name, operation));
    m_operations.push_back(operation);
}
