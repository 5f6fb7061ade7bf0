#pragma once

// What the loading screen does with a server fault or a connection failure, decided from
// plain facts so that the whole matrix can be read (and tested) in one place. The loading
// screen gathers the facts from the fault, the failed request, the user connection and
// its current loader, and carries out the answer.
//
//   QVSessionFaultFacts facts { .errorCode = 3, .requestStartTime = t, ... };
//   QVSessionFaultAnswer answer = QVSessionFaultRules::answerForFault(facts);
//   if (!answer.ignored) screen.handleErrorWithAutoLogon_reloadApplication_errorMsg_alertViewDelegate(...);

#include <cstdint>
#include <string>

struct QVSessionFaultFacts {
    int32_t errorCode = 0;
    double requestStartTime = 0; // when the failed request's operation started
    bool applicationLoaded = false;
    bool hasLoader = false; // none between a reset and the next load
    bool loaderLoading = false;
    double loaderStartTime = 0; // the current loader's start of loading
    bool loaderIgnoresFault = false; // the loader's own test (the saved-game request)
    double lastLoginAttemptTime = 0;
    double lastLoginSuccessTime = 0;
    int32_t connectionState = 0; // the user connection's; 2 while a session refresh runs
};

struct QVSessionFaultAnswer {
    enum class Alert { None, Login, Upgrade };

    bool ignored = true;
    bool autoLogon = false;
    bool reloadApplication = false;
    std::string messageKey; // empty: no message of its own
    std::string defaultMessage;
    Alert alert = Alert::None; // the alert delegate; None: the login delegate when reloading

    static QVSessionFaultAnswer ignore() { return {}; }
};

class QVSessionFaultRules {
public:
    QVSessionFaultRules() = delete;

    // The server fault codes the rules know.
    static constexpr int32_t kSessionExpired = 2;
    static constexpr int32_t kLoggedInElsewhere = 3;
    static constexpr int32_t kServerMaintenance = 4;
    static constexpr int32_t kUpgradeRequired = 5;
    static constexpr int32_t kUnknownUser = 6;

    static QVSessionFaultAnswer answerForFault(const QVSessionFaultFacts& facts);
    // A connection failure: a reload behind the network-error alert while the game is
    // not loaded, else the common action with nothing asked for.
    static QVSessionFaultAnswer answerForNetworkError(bool applicationLoaded);
};
