#pragma once

// Where resources come from, as the login answer says. Filled by the resource cache (registered
// with platform::Services); until then the URLs are ignored.

#include "platform/foundation/Object.h"

#include <optional>
#include <string>

class QVResourceConnectionServices : public platform::Object {
public:
    // The resource base and manifest URLs and the split-test name function.
    virtual void configureWithBaseURL_manifestURL_testId_testGroup(const std::string& baseURL,
        const std::string& manifestURL, const std::optional<std::string>& testId,
        const std::optional<std::string>& groupId)
    {
        (void)baseURL, (void)manifestURL, (void)testId, (void)groupId;
    }
};
