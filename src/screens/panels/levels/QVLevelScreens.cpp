/*
 * Hands the town a level-up queue service and one creator for each screen name. Each creator
 * builds a new controller per request and returns it as a plain LViewController. The level-up
 * creator takes its level index from the request's arguments.
 */
#include "screens/panels/levels/QVLevelScreens.h"

#include "screens/panels/levels/QVLevelUpDisplayQueue.h"
#include "screens/panels/levels/QVLevelUpViewController.h"
#include "screens/panels/levels/QVPlayerLevelVC.h"

#include "platform/foundation/Services.h"
#include "screens/town/QVHostedScreenServices.h"

namespace QVLevelScreens {

void registerScreens()
{
    // With the view classes their layouts name.
    platform::registerClasses<QVLevelUpViewController, QVPlayerLevelVC>();
    platform::Services::set<QVLevelUpQueueServices>(makeRef<QVLevelUpDisplayQueueServices>());
    // The level-up screen closes itself (the next queued one then shows).
    QVHostedScreenServices::registerScreen(
        "QVLevelUpViewController", [](const QVHostedScreenServices::Request& request) {
            return Ref<LViewController>(
                QVLevelUpViewController::initWithLevel(request.arguments["level"].unsignedIntValue()));
        });
    QVHostedScreenServices::registerScreen("QVPlayerLevelVC", [](const QVHostedScreenServices::Request& request) {
        Ref<QVPlayerLevelVC> popup = QVPlayerLevelVC::init();
        // The block keeps its own copy of the report function, since it runs after this creator
        // has returned.
        popup->setCloseBlock([report = request.report] {
            if (report)
                report("closeClicked");
        });
        return Ref<LViewController>(popup);
    });
}

} // namespace QVLevelScreens
