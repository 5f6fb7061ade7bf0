/*
 * Keeps the developer switches as bits of one in-memory flag word and shares them through the
 * service registry. Callers pass a flag number, which set, test and toggle first turn into a mask
 * with bitOf; a number without a mask never reaches the flags.
 */
#include "screens/panels/debug/QVDebugSettings.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"

namespace {

// Gives a single-bit mask for 0 to 31, so flag 3 becomes 8. The range check comes first because
// shifting a 32-bit value by a negative count, or by 32 or more, is undefined in C++.
std::optional<uint32_t> bitOf(int32_t flag)
{
    if (flag < 0 || flag >= 32)
        return std::nullopt;
    return uint32_t(1) << flag;
}

} // namespace

QVDebugSettings::QVDebugSettings()
    : m_flags(makeRef<QVFlags>())
{
}

Ref<QVDebugSettings> QVDebugSettings::instance()
{
    // The registry holds the only lasting reference made here. If the cast yields null, a new
    // instance with its own flags is registered, so that later calls find the same one.
    Ref<QVDebugSettings> shared
        = dynamicRefCast<QVDebugSettings>(platform::Services::registered<QVDebugSettingsServices>());
    if (!shared) {
        shared = makeRef<QVDebugSettings>();
        platform::Services::set<QVDebugSettingsServices>(shared);
    }
    return shared;
}

void QVDebugSettings::set(int32_t flag)
{
    if (std::optional<uint32_t> bit = bitOf(flag))
        m_flags->set(*bit);
}

bool QVDebugSettings::test(int32_t flag) const
{
    std::optional<uint32_t> bit = bitOf(flag);
    return bit && m_flags->test(*bit);
}

void QVDebugSettings::toggle(int32_t flag)
{
    if (std::optional<uint32_t> bit = bitOf(flag))
        m_flags->toggle(*bit);
}

std::optional<std::string> QVDebugSettings::displayNameForFlag(int32_t flag)
{
    switch (flag) {
    case QVDebugFlagDisplayScheduledPetCheckins:
        return "Display scheduled pet checkins";
    case QVDebugFlagSchedulePetCheckinASAP:
        return "Schedule pet checkin for ASAP";
    case QVDebugFlagShortPetCheckins:
        return "Do short test pet checkins (~3 minutes long)";
    case QVDebugFlagDisablePetCheckins:
        return "Disable pet checkins";
    case QVDebugFlagForceDelight:
        return "Force pets into the delight state";
    case QVDebugFlagDisableNotificationThreshold:
        return "Disable local notification minimum threshold";
    case QVDebugFlagEarlyReengagementNotifications:
        return "Make re-engagement notifications fire early";
    case QVDebugFlagFrequentServerSynch:
        return platform::stringWithFormat("Synchronize to server every %d minutes", 1);
    default:
        return std::nullopt;
    }
}
