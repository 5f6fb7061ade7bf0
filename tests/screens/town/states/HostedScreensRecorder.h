#pragma once

// For the town states' tests: the placeholder screens the states ask for, kept in the
// order they were made, each writing the operations its host asks of it together with
// the town state current at that moment.

#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVPlaceholderScreenViewController.h"
#include "screens/town/states/QVIsoState.h"
#include "screens/town/states/QVStateTransitionProtocol.h"

#include "platform/foundation/Services.h"

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace towntest {

class RecordedScreen final : public QVPlaceholderScreenViewController {
public:
    using QVPlaceholderScreenViewController::QVPlaceholderScreenViewController;
    void performHostedOperation(const std::string& operation, const platform::Value& argument) override
    {
        QVPlaceholderScreenViewController::performHostedOperation(operation, argument);
        operationArguments.push_back(argument);
        QVTownScreenProtocol* town = QVTownScreenProtocol::current();
        QVIsoState* state = town ? town->currentState() : nullptr;
        statesAtOperations.push_back(state ? &typeid(*state) : nullptr);
    }
    std::vector<platform::Value> operationArguments;
    std::vector<const std::type_info*> statesAtOperations;
};

class HostedScreensRecorder final : public QVHostedScreenServices {
public:
    static Ref<HostedScreensRecorder> install()
    {
        Ref<HostedScreensRecorder> recorder = makeRef<HostedScreensRecorder>();
        platform::Services::set<QVHostedScreenServices>(recorder);
        return recorder;
    }
    Ref<LViewController> screenFor(Request request) override
    {
        Ref<RecordedScreen> screen = makeRef<RecordedScreen>(std::move(request));
        made.push_back(screen);
        return screen;
    }
    RecordedScreen* last() const { return made.empty() ? nullptr : made.back().get(); }
    std::string lastName() const { return made.empty() ? std::string("none") : made.back()->screenName(); }

    std::vector<Ref<RecordedScreen>> made;
};

} // namespace towntest
