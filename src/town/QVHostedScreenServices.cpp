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
