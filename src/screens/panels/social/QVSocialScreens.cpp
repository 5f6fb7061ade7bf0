/*
 * Connects the settings and gifting screens to the town, which asks for them by class name through
 * the hosted-screen registry. Each factory builds its screen and gives it a block that reports the
 * name of a closing call through the request, so the screens need not know their host.
 * Registration also sets the services that make friend cells and force a new logon.
 */
#include "screens/panels/social/QVSocialScreens.h"

#include "platform/foundation/Services.h"
#include "screens/panels/debug/QVDebugToolsServices.h"
#include "screens/panels/settings/QVGameSettingsVC.h"
#include "screens/panels/social/QVGiftingViewController.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVTownViewController.h"
#include "view/widgets/QVTableHelpers.h"
#include "view/widgets/QVWidgetClasses.h"

namespace {

class AppDebugTools final : public QVDebugToolsServices {
public:
    explicit AppDebugTools(std::function<void()> forceRelogon)
        : m_forceRelogon(std::move(forceRelogon))
    {
    }
    void forceRelogon() override { m_forceRelogon(); }

private:
    std::function<void()> m_forceRelogon;
};

class FriendCellServices final : public QVFriendTableCellServices {
public:
    Ref<platform::TableViewCell> makeFriendTableCell(const std::string& reuseIdentifier) override
    {
        return makeRef<QVFriendTableCell>(platform::TableViewCellStyle::Default, reuseIdentifier);
    }
};

// The block copies the request's report function, because the request is only a reference here and
// the screen may call the block long after the factory has returned. `call` is kept as a bare
// pointer, so it must outlive the block; the callers here pass string literals.
std::function<void()> reporter(const QVHostedScreenServices::Request& request, const char* call)
{
    return [report = request.report, call] {
        if (report)
            report(call);
    };
}

} // namespace

namespace QVSocialScreens {

void registerLayoutClasses()
{
    static const bool registered = [] {
        QVWidgetClasses::registerAll();
        platform::registerClasses<QVSkewedDialogView, QVFriendTableCell, QVNoFriendsTableCell>();
        return true;
    }();
    (void)registered;
}

void registerScreens(std::function<void()> forceRelogon)
{
    // An empty function would throw when called, so without one no debug service is set here.
    if (forceRelogon)
        platform::Services::set<QVDebugToolsServices>(makeRef<AppDebugTools>(std::move(forceRelogon)));
    platform::Services::set<QVFriendTableCellServices>(makeRef<FriendCellServices>());
    QVHostedScreenServices::registerScreen("QVGameSettingsVC", [](const QVHostedScreenServices::Request& request) {
        Ref<QVGameSettingsVC> screen = QVGameSettingsVC::init();
        screen->setCloseBlock(reporter(request, "requestCloseVC"));
        return Ref<LViewController>(screen);
    });
    QVHostedScreenServices::registerScreen(
        "QVGiftingViewController", [](const QVHostedScreenServices::Request& request) {
            Ref<QVGiftingViewController> screen = QVGiftingViewController::init();
            screen->setCloseBlock(reporter(request, "closeClicked"));
            return Ref<LViewController>(screen);
        });
    QVHostedScreenServices::registerScreen(
        "QVApplyGiftsViewController", [](const QVHostedScreenServices::Request& request) {
            Ref<QVApplyGiftsViewController> screen = QVApplyGiftsViewController::createApplyVC();
            // With no gifts to apply there is no screen, and the empty reference tells the host
            // so.
            if (!screen)
                return Ref<LViewController>();
            screen->setTeardownBlock(reporter(request, "teardownApplyGiftsVC"));
            screen->setRanGiftGrantBlock([] {
                // The town is looked up when the gifts are granted rather than captured, since it
                // may be gone by then.
                if (QVTownViewController* town = QVTownViewController::townVC())
                    town->ranGiftGrant();
            });
            return Ref<LViewController>(screen);
        });
}

} // namespace QVSocialScreens
