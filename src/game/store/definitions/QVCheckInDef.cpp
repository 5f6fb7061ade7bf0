/*
 * Gives a check-in pack its store title and icon, and turns a reward identifier into a lazy
 * definition reference.
 */
#include "game/store/definitions/QVCheckInDef.h"

#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "platform/foundation/Services.h"

QV_DEFINE_CLASS(QVCheckInDef, platform::Object, builder)
{
    builder.property("identifier", &QVCheckInDef::identifier, &QVCheckInDef::setIdentifier);
    // The property is called amountAwarded but fills m_amountToAward, the value amountToAward also
    // returns and the title shows.
    builder.property("amountAwarded", &QVCheckInDef::amountAwarded, &QVCheckInDef::setAmountAwarded);
}

QV_DEFINE_CLASS(QVCheckInRewardDef, platform::Object, builder)
{
    builder.property("reward", &QVCheckInRewardDef::reward, &QVCheckInRewardDef::setReward);
}

std::string QVCheckInDef::storeDisplayName() const
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    if (!strings)
        return {};
    // The amount goes in as text, so 5 is passed as "5"; without a string table the title is
    // empty.
    return strings->stringForKey_dataSource(
        "store.checkInItemTitle", platform::Value::dictionary({ { "amount", std::to_string(m_amountToAward) } }));
}

Ref<platform::Image> QVCheckInDef::storeDisplayIcon() const
{
    return platform::Services::get<QVImageGeneratorServices>()->assetImageNamed(kIconName);
}

void QVCheckInRewardDef::setReward(std::string rewardId)
{
    // Identifier and proxy change together; an empty identifier drops the earlier proxy, so
    // rewardDef never points at a previous reward.
    m_rewardId = std::move(rewardId);
    m_rewardDef = m_rewardId.empty() ? Ref<LGameDefinitionProxy>()
                                     : LGameDefinitionProxy::proxyForType_andIdentifier("LRewardDef", m_rewardId);
}
