#pragma once

// The login answer's split-test key suffix, applied to the shared string table. The shell
// registers it at start-up:
//   LStringTableSplitTestKeys::registerShared();

#include "base/network/QVSplitTestKeyServices.h"

class LStringTableSplitTestKeys final : public QVSplitTestKeyServices {
public:
    static void registerShared();

    void setKeySuffixForTest_group(
        const std::optional<std::string>& testId, const std::optional<std::string>& groupId) override;
};
