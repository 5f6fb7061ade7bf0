#pragma once

// A server fault: the JSON object a failing reply carries,
//   {"errorCode": "SERVER_MAINTENANCE", "message": "...", "details": "...", "url": "..."}
// decoded once and never changed. Any bytes give a fault: bytes that are not a
// JSON object, or name no known "errorCode", give code 0.

#include "platform/foundation/Object.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum LNetworkFaultCode : int32_t {
    LNetworkFaultUnknownError = 0, // "UNKNOWN_ERROR"
    LNetworkFaultValidationError = 1, // "VALIDATION_ERROR"
    LNetworkFaultNoSession = 2, // "NO_SESSION"
    LNetworkFaultEndSession = 3, // "END_SESSION"
    LNetworkFaultServerMaintenance = 4, // "SERVER_MAINTENANCE"
    LNetworkFaultUpgradeRequired = 5, // "UPGRADE_REQUIRED"
    LNetworkFaultUnknownUser = 6, // "UNKNOWN_USER"
};

class LNetworkFault final : public platform::Object {
public:
    static constexpr int32_t kFaultCodeCount = 7;

    // Creation
    static Ref<LNetworkFault> faultFromJSONData(std::span<const uint8_t> bytes);
    explicit LNetworkFault(std::span<const uint8_t> bytes); // initWithJSONData

    // The code of an "errorCode" name, matched exactly; 0 for any other text.
    static int32_t codeForName(std::string_view name);
    // The name of a code; "UNKNOWN_ERROR" for codes outside the table.
    static const char* nameForCode(int32_t code);

    int32_t errorCode() const { return m_errorCode; }
    const std::optional<std::string>& message() const { return m_message; }
    const std::optional<std::string>& details() const { return m_details; }
    // The fault's "url" as given; whoever opens it checks its scheme first.
    const std::optional<std::string>& URL() const { return m_URL; }

    // "CODE_NAME: message (details)"
    std::string description() const override;

private:
    int32_t m_errorCode = LNetworkFaultUnknownError;
    std::optional<std::string> m_message;
    std::optional<std::string> m_details;
    std::optional<std::string> m_URL;
};
