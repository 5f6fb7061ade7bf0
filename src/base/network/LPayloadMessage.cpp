/*
 * Schedules a message's deletion as soon as it is read and delivers the payload from the deletion
 * callback, after the sender check.
 */
#include "base/network/LPayloadMessage.h"

#include "base/network/LMessageCenter.h"
#include "platform/foundation/LogGroups.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/RunLoop.h"

void LPayloadMessage::initWithDict(const platform::Value& record)
{
    LMessage::initWithDict(record);
    // The captured reference keeps the message alive until the delayed block has run.
    Ref<LPayloadMessage> self { *this };
    platform::RunLoop::main().performAfterDelay(
        kDeleteDelaySeconds, [self] { LMessageCenter::defaultCenter()->deleteMessage(*self); });
}

bool LPayloadMessage::acceptsSender()
{
    return fromUserID() == 0;
}

void LPayloadMessage::willBeDeleted()
{
    if (!acceptsSender()) {
        LLOG_ERROR(LogGroup::LMessageCenter, "Rejected message %@: its sender may not send this type", description());
        return;
    }
    deliverPayload();
}
