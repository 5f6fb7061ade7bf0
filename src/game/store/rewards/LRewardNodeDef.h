#pragma once

// A chance-driven part of a reward definition: when it fires (its "chance" in
// percent, absent meaning never) it applies itself to the reward, then its children
// roll in turn. Node classes are found by the record's "type" in a process-wide
// registry; each answers its class name as its type.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LCustomReward;
class LReward;

class LRewardNodeDef : public platform::Object {
public:
    using Factory = std::function<Ref<LRewardNodeDef>()>;

    // The registry
    static void registerRewardNodeClass(const std::string& nodeType, Factory make);
    template <typename T> static void registerRewardNodeClass()
    {
        registerRewardNodeClass(T::staticNodeType(), [] { return Ref<LRewardNodeDef>(makeRef<T>()); });
    }
    static bool hasRewardNodeClass(const std::string& nodeType);
    // A new node of the class filed under the record's "type", or none (unknown type,
    // or a record its class refuses; logged).
    static Ref<LRewardNodeDef> rewardNodeDefWithDict(const platform::Value& record);

    // Reading the record; false refuses it (the class logs why). Child records that
    // make no node are logged and skipped.
    virtual bool initWithDictionary(const platform::Value& record);
    virtual std::string nodeType() const = 0;
    const platform::Value& properties() const { return m_properties; }
    int32_t chance() const { return m_chance; }
    const std::vector<Ref<LRewardNodeDef>>& childNodes() const { return m_childNodes; }

    // Generation
    void generateReward_withContext(LReward& reward, const platform::Value& context);
    // Whether a roll of 0..99 fires the node.
    bool firesForRoll(int32_t roll) const { return roll < m_chance; }
    virtual void applyReward_withContext(LReward& reward, const platform::Value& context);
    // A custom reward of this node made back from its saved type and plain
    // properties; none when the node adds none or what it named is gone.
    virtual Ref<LCustomReward> restoreCustomReward(const std::string& type, const platform::Value& properties);

private:
    platform::Value m_properties;
    int32_t m_chance = 0;
    std::vector<Ref<LRewardNodeDef>> m_childNodes;
};
