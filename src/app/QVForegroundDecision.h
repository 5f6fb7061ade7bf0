#pragma once

// Whether a return to the foreground logs in anew (dropping everything and reloading) or
// resumes after asking the server its time. Plain facts in, one answer out.

#include <cstdint>
#include <optional>

struct QVForegroundFacts {
    bool hasGameplayDefinition = false;
    bool applicationLoaded = false;
    int64_t sessionExpiration = 0; // seconds since 1970; 0 or below: none known
    double now = 0; // the synchronised clock, seconds since 1970
    int32_t minutesToPreemptSessionExpiration = 0;
    double deviceNow = 0; // the device's clock, seconds since 1970 (the last login's is the device's)
    std::optional<double> lastLoginDate; // seconds since 1970; none stored reads as 0
    int32_t minutesToAutoLogin = 0;
    bool forceRelogonSetting = false; // the user default "force_relogon"
};

class QVForegroundDecision {
public:
    QVForegroundDecision() = delete;
    static bool shouldLogInAnew(const QVForegroundFacts& facts);
};
