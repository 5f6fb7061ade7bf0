/*
 * Connects the check-in and message screens to the town that hosts them. Each screen is registered
 * under a name with a factory that builds it from the request's arguments and routes its closing
 * back through that request. A factory whose argument leads to no definition logs an error and
 * returns a null controller. The city picker is the exception: it is pushed directly over a given
 * parent.
 */
#include "screens/panels/checkin/QVCheckinScreens.h"

#include "platform/foundation/LogGroups.h"
#include "screens/panels/checkin/QVCheckinViewController.h"
#include "screens/panels/location/QVCityPickerVC.h"
#include "screens/panels/messages/LDirectMessageVC.h"
#include "screens/panels/messages/QVReengagementRewardVC.h"

#include "base/core/LLogMacro.h"
#include "game/social/notifications/QVNotificationDefaultDef.h"
#include "platform/foundation/Class.h"
#include "screens/town/QVHostedScreenServices.h"
#include "view/widgets/QVWidgetClasses.h"

#include <charconv>

namespace {

// The town's check-in state as the screen's owner: each call goes back as the request's.
class HostedCheckinOwner final : public platform::Object, public QVCheckinViewControllerDelegate {
public:
    explicit HostedCheckinOwner(QVHostedScreenServices::Request request)
        : m_request(std::move(request))
    {
    }
    void closeClicked() override { m_request.send("closeClicked"); }
    void addMoneyClicked() override { m_request.send("addMoneyClicked"); }
    void shuntUserToCurrencyStore() override { m_request.send("shuntUserToCurrencyStore"); }

private:
    // The owner's own copy, because the factory only borrows the request and the screen calls back
    // long after the factory has returned.
    QVHostedScreenServices::Request m_request;
};

// Reads the argument as an index into the default engagement options, written as a string. "2"
// gives the third option; "2x", "-1", a number too large for size_t, an index past the end or a
// value that is not a string gives null.
Ref<QVEngagementOptionDef> engagementOption(const platform::Value& argument)
{
    LDefinitionProxy<QVNotificationDefaultDef> defaults = QVNotificationDefaultDef::getDefault();
    if (!argument.isString() || !defaults.hasValidGameDefinition())
        return {};
    const std::string text = argument.stringValue();
    size_t position = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), position);
    const auto& options = defaults->engagementOptions();
    // from_chars stops quietly at the first character that is not a digit, so the end is compared
    // too; without that "2x" would pass as 2.
    if (error != std::errc() || end != text.data() + text.size() || position >= options.size())
        return {};
    return options[position];
}

} // namespace

namespace QVCheckinScreens {

void registerScreens()
{
    // The place cells are the store's item cells.
    QVWidgetClasses::registerAll();
    platform::registerClasses<QVStoreItemCellView, QVGetLocationView>();

    QVHostedScreenServices::registerScreen(
        "QVCheckinViewController", [](const QVHostedScreenServices::Request& request) {
            Ref<QVCheckinViewController> screen = QVCheckinViewController::init();
            Ref<HostedCheckinOwner> owner = makeRef<HostedCheckinOwner>(request);
            // The same object goes in twice: as a reference that can keep it alive, and as the
            // interface pointer the screen calls, which holds nothing by itself.
            screen->setOwner(owner, owner.get());
            return Ref<LViewController>(screen);
        });

    QVHostedScreenServices::registerScreen("LDirectMessageVC", [](const QVHostedScreenServices::Request& request) {
        Ref<LDirectMessageDef> message = LDirectMessageDef::definition(request.arguments["message"].stringValue());
        if (!message) {
            LLOG_ERROR(LogGroup::Messages, "No direct message %@ to show", request.arguments["message"].stringValue());
            return Ref<LViewController>();
        }
        Ref<LDirectMessageVC> screen = LDirectMessageVC::initWithDef(message);
        // Copies only the report function out of the request. It may be empty, and calling an
        // empty std::function throws, hence the test inside.
        screen->setDelegate(makeRef<QVDirectMessageDelegate>([report = request.report] {
            if (report)
                report("closeClicked");
        }));
        return Ref<LViewController>(screen);
    });

    QVHostedScreenServices::registerScreen(
        "QVReengagementRewardVC", [](const QVHostedScreenServices::Request& request) {
            Ref<QVEngagementOptionDef> option = engagementOption(request.arguments["engagement"]);
            if (!option) {
                LLOG_ERROR(LogGroup::Messages, "No engagement option %@ to reward", request.arguments["engagement"]);
                return Ref<LViewController>();
            }
            Ref<QVReengagementRewardVC> popup = QVReengagementRewardVC::initWithEngagementDef(option);
            popup->setExitedBlock([report = request.report] {
                if (report)
                    report("exitedReengagementVC");
            });
            return Ref<LViewController>(popup);
        });
}

void showCityPicker(platform::Object* parentVC, QVCityPickerVCDelegate& delegate)
{
    auto* parent = dynamic_cast<LViewController*>(parentVC);
    if (!parent) {
        LLOG_ERROR(LogGroup::Places, "The city picker has no screen to show over");
        return;
    }
    Ref<QVCityPickerVC> picker = QVCityPickerVC::init();
    // The delegate interface is not itself an Object, so a cast across to that side of the
    // instance finds the reference for the picker to hold.
    picker->setDelegate(Ref<platform::Object>(dynamic_cast<platform::Object*>(&delegate)), &delegate);
    parent->pushMenuViewController(*picker);
}

} // namespace QVCheckinScreens
