#pragma once

// The split-test key suffix the login answer names, for the string table. Filled by the string
// table (registered with platform::Services); until then the suffix is ignored.

#include "platform/foundation/Object.h"

#include <optional>
#include <string>

class QVSplitTestKeyServices : public platform::Object {
public:
    // The string table's key suffix for a split test (absent values: none).
    virtual void setKeySuffixForTest_group(
        const std::optional<std::string>& testId, const std::optional<std::string>& groupId)
    {
        (void)testId;
        (void)groupId;
    }
};
