/*
 * Looks up the shared screen service, answers a screen request with a placeholder that takes over
 * the request, and forwards named operations to screens.
 */
#include "town/QVHostedScreenServices.h"

#include "town/QVPlaceholderScreenViewController.h"

#include "platform/foundation/Services.h"

Ref<QVHostedScreenServices> QVHostedScreenServices::shared()
{
    return platform::Services::get<QVHostedScreenServices>();
}

Ref<LViewController> QVHostedScreenServices::screenFor(Request request)
{
    return makeRef<QVPlaceholderScreenViewController>(std::move(request));
}

void QVHostedScreenOperations::perform(
    LViewController* screen, const std::string& operation, const platform::Value& argument)
{
    // A null screen, or one without hosted operations, fails the cast and the operation is
    // dropped.
    if (auto* operations = dynamic_cast<QVHostedScreenOperations*>(screen))
        operations->performHostedOperation(operation, argument);
}
