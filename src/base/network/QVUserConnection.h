#pragma once

// The game's user connection: it logs in as "CGU" with the device identity shared by
// the maker's apps, hands the resource configuration to the game's services, writes
// the crash report's application data after every login and reports registrations
// to install tracking. An account flag left by an older version of the game counts.

#include "base/network/LUserConnection.h"

class QVUserConnection final : public LUserConnection {
public:
    // The legacy credentials: a keychain dictionary with "lyAccountCreated".
    static constexpr const char* kLegacyCredentialsKey = "qv_login_user_creds_key";
    static constexpr const char* kLegacyApplicationName = "quill_vale";

    // The one game user connection, made on first use (never released).
    static Ref<QVUserConnection> instance();
    // Tests: forgets it, so that the next instance() starts as a new process would.
    static void resetInstance();

    std::string loginId() override;
    int32_t loginIdType() override;
    bool enableDebugABTesting() override { return false; }
    void configureBaseResourceURL_manifestURL_testId_groupId(const std::string& resourceURL,
        const std::string& manifestURL, const std::optional<std::string>& testId,
        const std::optional<std::string>& groupId) override;
    void userDidLoginWithResponse(const platform::Value& answer) override;
    void userDidRegisterWithResponse(const platform::Value& reply) override;
    void loadUserCredsFromKeychain() override;

    // The five lines of the crash report's application data.
    static std::string crashReportApplicationData(const platform::Value& answer);
};
