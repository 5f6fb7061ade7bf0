/*
 * Forwards split-test keys to whichever string table is shared at the time of the call, once
 * registerShared has installed it as the service. A table shared later does not inherit the
 * suffix.
 */
#include "game/model/definitions/LStringTableSplitTestKeys.h"

#include "game/model/definitions/LStringTable.h"
#include "platform/foundation/Services.h"

void LStringTableSplitTestKeys::registerShared()
{
    platform::Services::set<QVSplitTestKeyServices>(makeRef<LStringTableSplitTestKeys>());
}

void LStringTableSplitTestKeys::setKeySuffixForTest_group(
    const std::optional<std::string>& testId, const std::optional<std::string>& groupId)
{
    LStringTable::sharedStrings()->setKeySuffixForTest_group(testId, groupId);
}
