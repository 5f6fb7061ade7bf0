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

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <string>
#include <vector>

class LViewController;

class QVHostedScreenServices : public platform::Object {
public:
    struct Request {
        std::string name;
        // The delegate calls the screen can make, in button order.
        std::vector<std::string> calls;
        std::function<void(const std::string& call)> report;
        // What the screen is about (a building id, a pet definition...).
        platform::Value arguments = platform::Value::dictionary();
    };

    using ScreenMaker = std::function<Ref<LViewController>(const Request& request)>;

    static Ref<QVHostedScreenServices> shared();
    // The maker of the named screen (none removes it); it may answer none to decline.
    static void registerScreen(const std::string& name, ScreenMaker maker);
    static bool hasScreen(const std::string& name);

    virtual Ref<LViewController> screenFor(Request request);
};
