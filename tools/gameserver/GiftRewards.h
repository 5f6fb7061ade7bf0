#pragma once

// The rewards players may give each other: the gifting tuning's reward
// ("GiftingDefaultDef" "gift_reward_def_id") of every definitions file the content
// pack's manifest lists ("GameplayResources.json.gz" and its split-test variants
// "GameplayResources_<test>_<group>.json.gz"). A gift naming any other reward was not
// made by the game and is refused.

#include "gameserver/ResourceFiles.h"

#include <set>
#include <string>

namespace gameserver {

// Files that cannot be read are logged and add nothing: a pack without a gifting
// tuning allows no gift at all.
std::set<std::string> giftRewardsOfContent(const ResourceFiles& content);

} // namespace gameserver
