/*
 * Keeps one table of screen makers by name for the whole process and builds requested screens from
 * it, ending in the placeholder when no maker delivers one.
 */
#include "screens/town/QVHostedScreenServices.h"

#include "screens/town/QVPlaceholderScreenViewController.h"

#include "platform/foundation/Services.h"

#include <map>

Ref<QVHostedScreenServices> QVHostedScreenServices::shared()
{
    return platform::Services::get<QVHostedScreenServices>();
}

namespace {

std::map<std::string, QVHostedScreenServices::ScreenMaker>& hostedScreenMakers()
{
    // Built on first use, so a registration made during static initialisation finds the table
    // ready.
    static std::map<std::string, QVHostedScreenServices::ScreenMaker> makers;
    return makers;
}

} // namespace

void QVHostedScreenServices::registerScreen(const std::string& name, ScreenMaker maker)
{
    if (maker)
        hostedScreenMakers()[name] = std::move(maker);
    else
        hostedScreenMakers().erase(name);
}

bool QVHostedScreenServices::hasScreen(const std::string& name)
{
    return hostedScreenMakers().count(name) != 0;
}

Ref<LViewController> QVHostedScreenServices::screenFor(Request request)
{
    auto found = hostedScreenMakers().find(request.name);
    if (found != hostedScreenMakers().end()) {
        // A copy, because a maker that registers or removes screens could otherwise destroy the
        // stored function while it runs.
        ScreenMaker maker = found->second;
        // The maker only gets a const reference, so the request is still whole for the placeholder
        // below.
        if (Ref<LViewController> screen = maker(request))
            return screen;
    }
    return makeRef<QVPlaceholderScreenViewController>(std::move(request));
}

void QVHostedScreenOperations::perform(
    LViewController* screen, const std::string& operation, const platform::Value& argument)
{
    if (auto* operations = dynamic_cast<QVHostedScreenOperations*>(screen))
        operations->performHostedOperation(operation, argument);
}
