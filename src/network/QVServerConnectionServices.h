#pragma once

// What the server connection needs from the layers above it: the string table's
// split-test suffix, analytics, the resource configuration, the application
// delegate and loading screen (server faults and network errors), the push token,
// install tracking and the location manager. The application registers one
// implementation at start-up (QVServerConnectionServices::setShared); until then
// every call does nothing and every question has its neutral answer, so the
// connection works on its own (tests, the login probe).
//
// Progress texts come from the string table through QVGameUtilities' provider.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class LNetworkFault;
class LNetworkRequest;

class QVServerConnectionServices : public platform::Object {
public:
    // The registered services; a do-nothing instance when none is registered.
    static Ref<QVServerConnectionServices> shared();
    // Registers (or, with none, removes) the game's services.
    static void setShared(Ref<QVServerConnectionServices> services);

    // Login (the user connection)
    // The string table's key suffix for a split test (absent values: none).
    virtual void setKeySuffixForTest_group(
        const std::optional<std::string>& testId, const std::optional<std::string>& groupId)
    {
        (void)testId;
        (void)groupId;
    }
    // Analytics from the login answer's "analyticsControl": the user id, whether
    // recording is on, and the enabled, disabled and real-time event arrays.
    virtual void setFromAnalyticsControl(int64_t userId, bool enabled, const platform::Value& enabledEvents,
        const platform::Value& disabledEvents, const platform::Value& realtimeEvents)
    {
        (void)userId, (void)enabled, (void)enabledEvents, (void)disabledEvents, (void)realtimeEvents;
    }
    // The resource base and manifest URLs and the split-test name function.
    virtual void configureWithBaseURL_manifestURL_testId_testGroup(const std::string& baseURL,
        const std::string& manifestURL, const std::optional<std::string>& testId,
        const std::optional<std::string>& groupId)
    {
        (void)baseURL, (void)manifestURL, (void)testId, (void)groupId;
    }
    // After every successful login: the "Time"/"Inactive" analytic.
    virtual void sendInactiveTimeAnalytic() { }
    // After a registration: the install-tracking service, with the user id as text.
    virtual void trackRegistration(const std::string& userId) { (void)userId; }

    // Requests
    // The stored push token as upper-case hexadecimal text; none before registration.
    virtual std::optional<std::string> apnsToken() const { return std::nullopt; }
    // Whether the current location was picked by hand rather than measured.
    virtual bool locationManuallySet() const { return false; }
    // An application error for analytics (category "Application", action "Error").
    virtual void addApplicationError_type(const std::string& text, const std::string& type)
    {
        (void)text;
        (void)type;
    }

    // Faults and network errors, on the main thread
    // Keeps the last server fault (the application delegate).
    virtual void setNetworkFault(LNetworkFault& fault) { (void)fault; }
    // The loading screen acts by the fault's code; {"fault": LNetworkFault, "request": LNetworkRequest}.
    virtual void encounteredNetworkFault(const platform::Value& faultAndRequest) { (void)faultAndRequest; }
    virtual void encounteredNetworkError(const platform::Error& error) { (void)error; }
};
