/*
 * Holds what the dream kinds share: checks of the reward and step count, the title override, the
 * reward proxy and the base text entries. Kinds extend validate and replacements by calling these
 * versions first, then adding their own part with merge.
 */
#include "game/model/definitions/QVDreamDef.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDefProtocol.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "platform/foundation/LogGroups.h"

namespace {

} // namespace

QV_DEFINE_DEFINITION(QVDreamDef, QVGameDef)

void QVDreamDef::logUnanswered(const char* question) const
{
    LLOG_ERROR(LogGroup::Definitions, "Dream %@ has no %s for its kind; answering nothing", description(), question);
}

// Copies the top-level entries one by one; a key present in both ends with the value from the
// second dictionary.
void QVDreamDef::merge(platform::Value& into, const platform::Value& from)
{
    for (const platform::Value::Entry& entry : from.dictionaryEntries())
        into.set(entry.key, entry.value);
}

void QVDreamDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    QVDefinitionReferences::check(
        errors, *this, "LRewardDef", property("completion_reward").stringValue(), "completion_reward");
    // The two step checks exclude each other through isIncremental. A one-step dream with
    // num_required 3 is reported here; a step dream with 0 is reported below, and with 1 it
    // passes.
    if (!isIncremental() && !property("num_required").isNull())
        errors.emplace_back(
            platform::stringWithFormat("%@ num_required: only step dreams count steps", description()), 0);
    if (isIncremental() && property("num_required").intValue() < 1)
        errors.emplace_back(platform::stringWithFormat("%@ num_required: must be at least 1", description()), 0);
}

std::optional<int32_t> QVDreamDef::numRequired() const
{
    // Reached only by kinds that don't override this method, hence the log line.
    logUnanswered("num_required");
    return std::nullopt;
}

std::string QVDreamDef::titleOverride() const
{
    return property("use_title_override").boolValue() ? localizedStringWithKey("title_override") : std::string();
}

Ref<LGameDefinitionProxy> QVDreamDef::rewardDef() const
{
    return LGameDefinitionProxy::proxyForType_andIdentifier("LRewardDef", property("completion_reward").stringValue());
}

platform::Value QVDreamDef::replacements() const
{
    platform::Value replacements = platform::Value::dictionary();
    replacements.set("newline", platform::Value("\n"));
    return replacements;
}
