#pragma once

// The screens of the game's later parts that the town shows on its menu layers (the
// store, the pet book, focus popups, the sell confirmation, the start-up popups...).
// Each is asked for by name with the delegate calls it can make; the screen calls
// `report` with one of those names when the player acts, and the asker reacts as it
// would to the real screen's delegate call. A screen built by a later part registers a
// maker under its name (`registerScreen`); a request for any other name, or one its
// maker declines, gets a placeholder: the screen's name and one button a call.
//
//   auto popup = QVHostedScreenServices::shared()->screenFor(
//       { "QVSellBuildingConfirmationVC", { "buildingSold", "buildingSellCanceled" },
//         [this](const std::string& call) { ... } });
//
// A call that carries something (the store item to preview, the pet picked as a
// business's owner) goes through `send(call, argument)`, which reaches
// `reportWithArgument` when the asker gave one and `report` otherwise. What the asker
// does to its screen later (the check-in screen applying its reward, the train screen
// tearing down) reaches screens that implement QVHostedScreenOperations.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <string>
#include <vector>

class LViewController;

// What a hosting state asks of its screen after making it ("applyCheckinRewardData",
// "teardown"...). Screens without such operations ignore them.
class QVHostedScreenOperations {
public:
    virtual ~QVHostedScreenOperations() = default;
    virtual void performHostedOperation(const std::string& operation, const platform::Value& argument) = 0;

    // The operation on `screen` when it takes operations; nothing otherwise.
    static void perform(
        LViewController* screen, const std::string& operation, const platform::Value& argument = platform::Value());
};

class QVHostedScreenServices : public platform::Object {
public:
    struct Request {
        std::string name;
        // The delegate calls the screen can make, in button order.
        std::vector<std::string> calls;
        std::function<void(const std::string& call)> report;
        // What the screen is about (a building id, a pet definition...).
        platform::Value arguments = platform::Value::dictionary();
        // The same calls with what they carry (an object or a text in a Value).
        std::function<void(const std::string& call, const platform::Value& argument)> reportWithArgument = nullptr;

        void send(const std::string& call, const platform::Value& argument = {}) const
        {
            if (reportWithArgument)
                reportWithArgument(call, argument);
            else if (report)
                report(call);
        }
    };

    using ScreenMaker = std::function<Ref<LViewController>(const Request& request)>;

    static Ref<QVHostedScreenServices> shared();
    // The maker of the named screen (none removes it); it may answer none to decline.
    static void registerScreen(const std::string& name, ScreenMaker maker);
    static bool hasScreen(const std::string& name);

    virtual Ref<LViewController> screenFor(Request request);
};
