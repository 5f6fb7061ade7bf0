/*
 * Walks the content pack's manifest and gathers a set of reward ids from the gzipped JSON arrays
 * it points to. giftRewardsOfContent() picks manifest entries by their key, but the file is opened
 * by the entry's path; addGiftRewards() then reads, inflates, parses and scans it, adding to the
 * caller's set. A failure at one file leaves what earlier files added in place, and the walk goes
 * on.
 */
#include "gameserver/GiftRewards.h"

#include "gameserver/ServerLog.h"

#include "base/core/LZip.h"
#include "platform/foundation/Value.h"

#include <span>

namespace gameserver {

namespace {

constexpr std::string_view kDefinitionsStem = "GameplayResources";
constexpr std::string_view kDefinitionsSuffix = ".json.gz";
// Far above any definitions file; a bigger one is not read.
constexpr size_t kMaxDefinitionsBytes = size_t(64) * 1024 * 1024;

// Once the stem and suffix are cut off, the rest must be empty or start with an underscore:
// "GameplayResources_a_b.json.gz" leaves "_a_b" and passes, "GameplayResourcesOld.json.gz" leaves
// "Old" and does not.
bool isDefinitionsName(std::string_view name)
{
    if (!name.starts_with(kDefinitionsStem) || !name.ends_with(kDefinitionsSuffix))
        return false;
    std::string_view middle = name.substr(kDefinitionsStem.size());
    // Cannot cut too much: the stem holds no dot, so in a name that passed both tests above the
    // two parts do not overlap.
    middle.remove_suffix(kDefinitionsSuffix.size());
    return middle.empty() || middle.front() == '_';
}

void addGiftRewards(
    const ResourceFiles& content, const std::string& name, const std::string& path, std::set<std::string>& rewards)
{
    platform::Expected<std::string> stored = content.read(path);
    if (!stored) {
        ServerLog::shared().error("gifts: %@ cannot be read: %@", name, stored.error().localizedDescription());
        return;
    }
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(stored->data()), stored->size());
    platform::Expected<std::vector<uint8_t>> inflated = NSData::inflate(bytes, kMaxDefinitionsBytes);
    if (!inflated) {
        ServerLog::shared().error("gifts: %@ does not inflate: %@", name, inflated.error().localizedDescription());
        return;
    }
    platform::Expected<platform::Value> records
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(inflated->data()), inflated->size()));
    if (!records || !records->isArray()) {
        ServerLog::shared().error("gifts: %@ is not a JSON array of definitions", name);
        return;
    }
    for (const platform::Value& record : records->arrayItems()) {
        if (record["def_type"].stringValue() != "GiftingDefaultDef")
            continue;
        const platform::Value& reward = record["gift_reward_def_id"];
        if (reward.isString() && !reward.stringValue().empty())
            rewards.insert(reward.stringValue());
    }
}

} // namespace

std::set<std::string> giftRewardsOfContent(const ResourceFiles& content)
{
    std::set<std::string> rewards;
    platform::Expected<std::string> manifestText = content.read("manifest.json");
    // An unreadable manifest gives the empty set without a log line, unlike a malformed one.
    if (!manifestText)
        return rewards;
    platform::Expected<platform::Value> manifest = platform::parseJSON(*manifestText);
    if (!manifest || !manifest->isDictionary()) {
        ServerLog::shared().error("gifts: the content's manifest.json is not a JSON object");
        return rewards;
    }
    for (const platform::Value::Entry& entry : manifest->dictionaryEntries()) {
        if (isDefinitionsName(entry.key.view()) && entry.value["path"].isString())
            addGiftRewards(content, std::string(entry.key.view()), entry.value["path"].stringValue(), rewards);
    }
    return rewards;
}

} // namespace gameserver
