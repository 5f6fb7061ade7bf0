/*
 * Builds reward nodes from records and rolls them against a reward. Creation finds a factory by
 * type and hands the record to the new node, which makes its children through the same lookup, so
 * one call yields a whole tree. Generation walks that tree from the top, and a node that does not
 * fire cuts off everything beneath it.
 */
#include "game/store/rewards/LRewardNodeDef.h"

#include "base/core/LLogMacro.h"
#include "game/store/rewards/LCustomReward.h"
#include "platform/foundation/LogGroups.h"

#include "platform/foundation/Random.h"
#include <cstdlib>
#include <map>

namespace {

// As a function-local static, the map is built on first use, so registration works even during
// another file's static initialization.
std::map<std::string, LRewardNodeDef::Factory>& rewardNodeClasses()
{
    static std::map<std::string, LRewardNodeDef::Factory> shared;
    return shared;
}

} // namespace

void LRewardNodeDef::registerRewardNodeClass(const std::string& nodeType, Factory make)
{
    // Registering a type again replaces its earlier factory.
    rewardNodeClasses()[nodeType] = std::move(make);
}

bool LRewardNodeDef::hasRewardNodeClass(const std::string& nodeType)
{
    return rewardNodeClasses().contains(nodeType);
}

Ref<LRewardNodeDef> LRewardNodeDef::rewardNodeDefWithDict(const platform::Value& record)
{
    if (!record.isDictionary())
        return {};
    auto found = rewardNodeClasses().find(record["type"].stringValue());
    if (found == rewardNodeClasses().end())
        return {};
    Ref<LRewardNodeDef> node = found->second();
    if (!node || !node->initWithDictionary(record))
        return {};
    return node;
}

bool LRewardNodeDef::initWithDictionary(const platform::Value& record)
{
    m_properties = record;
    const platform::Value& chance = record["chance"];
    if (!chance.isNull() && !chance.isInteger()) {
        LLOG_ERROR(LogGroup::Rewards, "Error: reward node chance is not an integer: %@", record);
        return false;
    }
    m_chance = chance.intValue();
    const platform::Value& children = record["child_node_defs"];
    if (!children.isNull() && !children.isArray()) {
        LLOG_ERROR(LogGroup::Rewards, "Error: reward node children are not a list: %@", record);
        return false;
    }
    // A child that cannot be made is dropped; its siblings and this node stay valid.
    for (const platform::Value& child : children.arrayItems()) {
        if (Ref<LRewardNodeDef> node = rewardNodeDefWithDict(child))
            m_childNodes.push_back(std::move(node));
        else
            LLOG_ERROR(LogGroup::Rewards, "Error: could not create reward node with dict: %@", child);
    }
    return true;
}

// A chance of 25 fires on rolls 0 to 24. Children roll only after their parent fired, so a 20
// child under a 50 parent pays about one time in ten.
void LRewardNodeDef::generateReward_withContext(LReward& reward, const platform::Value& context)
{
    // The process's standard sequence, shared with its other users.
    if (!firesForRoll(int32_t(platform::Random::uniform(100))))
        return;
    // Keeps this node alive until its children are done, even if applying the reward releases the
    // last other reference.
    Ref<LRewardNodeDef> protect(*this);
    applyReward_withContext(reward, context);
    for (const Ref<LRewardNodeDef>& child : m_childNodes)
        child->generateReward_withContext(reward, context);
}

void LRewardNodeDef::applyReward_withContext(LReward&, const platform::Value&)
{
}

Ref<LCustomReward> LRewardNodeDef::restoreCustomReward(const std::string&, const platform::Value&)
{
    return {};
}
