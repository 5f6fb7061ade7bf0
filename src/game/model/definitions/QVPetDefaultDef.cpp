/*
 * Turns the pet tuning record into lookup tables and answers queries from them. The static queries
 * go through the default definition, while the headline and subtitle queries run on the instance
 * they are called on. A behaviour kind is resolved in two steps, first to a fixed name and then
 * through the record's mapping to an animation. Delight texts are stored only as string keys, so
 * the words are looked up in the shared string table at each call. Loading skips entries it cannot
 * pair or read, and validation compares the raw record with what was loaded to report the gaps.
 */
#include "game/model/definitions/QVPetDefaultDef.h"

#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "game/model/definitions/QVPetControlDef.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Random.h"

#include <array>
#include <utility>

QV_DEFINE_DEFINITION(QVPetDefaultDef, QVGameDef)

namespace {

// Every kind needs a row here: behaviorAnim() asserts on a kind without one, and validate() walks
// this table to require an animation for each name. The array size has to grow with the rows.
constexpr std::array<std::pair<QVBehaviorAnimType, std::string_view>, 6> kBehaviorNames = { {
    { QVBehaviorAnimType::Walk, "BEHAVIOR_WALK" },
    { QVBehaviorAnimType::IdleSad, "BEHAVIOR_IDLE_SAD" },
    { QVBehaviorAnimType::IdleHappy, "BEHAVIOR_IDLE_HAPPY" },
    { QVBehaviorAnimType::Dance, "BEHAVIOR_DANCE" },
    { QVBehaviorAnimType::IdleStatic, "BEHAVIOR_IDLE_STATIC" },
    { QVBehaviorAnimType::Talk, "BEHAVIOR_TALK" },
} };

} // namespace

// ---- Delight headlines and subtitles ---------------------------------------------------

Ref<QVPetDelightThresholdDef> QVPetDelightThresholdDef::initWithDictionary_prefix_index(
    const platform::Value& entry, std::string prefix, int32_t index)
{
    Ref<QVPetDelightThresholdDef> threshold = makeRef<QVPetDelightThresholdDef>();
    threshold->m_threshold = entry["threshold"].intValue();
    // The index is the entry's position in the record and becomes part of the string key, so
    // reordering the headlines in the record also changes which text each one shows.
    threshold->m_keyIndex = index;
    threshold->m_prefix = std::move(prefix);
    return threshold;
}

std::string QVPetDelightThresholdDef::localizedTitle(const platform::Value& replacements) const
{
    // Prefix "p" and index 2 give the key "p[2].title"; the replacements fill in the text found
    // there.
    return LStringTable::sharedStrings()->stringForKey_dataSource(
        platform::stringWithFormat("%@[%d].title", m_prefix, m_keyIndex), replacements);
}

Ref<QVPetDelightSubtitleDef> QVPetDelightSubtitleDef::initWithDictionary(const platform::Value& entry)
{
    Ref<QVPetDelightSubtitleDef> subtitle = makeRef<QVPetDelightSubtitleDef>();
    subtitle->m_targetDefType = entry["defType"].stringValue();
    subtitle->m_targetPrefix = entry["prefix"].stringValue();
    subtitle->m_numOptions = entry["num"].intValue();
    return subtitle;
}

std::optional<std::string> QVPetDelightSubtitleDef::randomLocalizedSubtitle(const platform::Value& replacements) const
{
    // Zero or a negative count means no subtitles. Returning here also keeps a negative count from
    // becoming a huge unsigned bound in the cast below.
    if (m_numOptions <= 0)
        return std::nullopt;
    // The draw starts at 0, so a count of 3 picks among the keys ending in ".0", ".1" and ".2".
    uint32_t option = platform::Random::uniform(uint32_t(m_numOptions));
    return LStringTable::sharedStrings()->stringForKey_dataSource(
        platform::stringWithFormat("%@.%u", m_targetPrefix, option), replacements);
}

// ---- The tuning ------------------------------------------------------------------------

LDefinitionProxy<QVPetDefaultDef> QVPetDefaultDef::getDefault()
{
    return proxyWithIdentifier("default");
}

std::optional<std::string_view> QVPetDefaultDef::behaviorName(QVBehaviorAnimType kind)
{
    for (const auto& [known, name] : kBehaviorNames)
        if (known == kind)
            return name;
    return std::nullopt;
}

std::optional<std::string> QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType kind)
{
    // Two different misses are possible: a kind without a name is a caller's error and trips the
    // assertion, while a name absent from the record's mapping is a data gap and returns none.
    std::optional<std::string_view> name = behaviorName(kind);
    QV_ASSERT(name, "Requesting unknown pet behavior %d", int(kind));
    const std::map<std::string, std::string>& mapping = getDefault()->animMapping();
    auto found = mapping.find(std::string(*name));
    if (found == mapping.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> QVPetDefaultDef::randomBehavior(std::initializer_list<QVBehaviorAnimType> kinds)
{
    // Kinds without an animation stay in the list as empty entries, so the draw can return none
    // even when other kinds are mapped. With Dance mapped and Talk not, either result can come up.
    std::vector<std::optional<std::string>> animations;
    for (QVBehaviorAnimType kind : kinds)
        animations.push_back(behaviorAnim(kind));
    if (animations.empty())
        return std::nullopt;
    // The remainder turns the random number into an index: 7 with three kinds gives 1, the second
    // kind. The empty check above also prevents a division by zero.
    return animations[platform::Random::next() % uint32_t(animations.size())];
}

int32_t QVPetDefaultDef::standardIdleTimeOfDefault()
{
    return getDefault()->standardIdleTime();
}

bool QVPetDefaultDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    // The two lists are paired by position. A pair in which either side is not a string is
    // skipped, and a behaviour name listed twice keeps its last animation.
    const std::vector<platform::Value>& behaviors = record["behavior_name"].arrayItems();
    const std::vector<platform::Value>& animations = record["anim_name"].arrayItems();
    // Unpaired names at the end of the longer list are left out (validation reports them).
    for (size_t i = 0; i < std::min(behaviors.size(), animations.size()); ++i)
        if (behaviors[i].isString() && animations[i].isString())
            m_animMapping[behaviors[i].stringValue()] = animations[i].stringValue();
    m_standardIdleTime = record["standard_idle_time"].intValue();
    for (const platform::Value& control : record["controls"].arrayItems())
        if (control.isString() && !control.stringValue().empty())
            m_petControls.push_back(QVPetControlDef::proxyWithIdentifier(control.stringValue()));
    const std::string prefix
        = platform::stringWithFormat("%@.%@.%@", definitionType(), definitionIdentifier(), std::string("pet_delight"));
    // The index rises with each entry, so a threshold's key index equals its place in
    // m_delightThresholds.
    int32_t index = 0;
    for (const platform::Value& entry : record["pet_delight"].arrayItems())
        m_delightThresholds.push_back(
            QVPetDelightThresholdDef::initWithDictionary_prefix_index(entry, prefix, index++));
    for (const platform::Value& entry : record["pet_delight_subtitles"].arrayItems()) {
        Ref<QVPetDelightSubtitleDef> subtitle = QVPetDelightSubtitleDef::initWithDictionary(entry);
        // Keyed by target type, so a second entry for the same type replaces the first.
        m_delightSubtitles[subtitle->targetDefType()] = subtitle;
    }
    return true;
}

void QVPetDefaultDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    // The sizes come from the raw record because the mapping has already lost unpaired and
    // repeated names.
    const size_t behaviors = property("behavior_name").arrayItems().size();
    const size_t animations = property("anim_name").arrayItems().size();
    if (behaviors != animations)
        errors.emplace_back(platform::stringWithFormat("%@ anim_name: %zu animation names for %zu behavior names",
                                description(), animations, behaviors),
            0);
    // Every behaviour a pet can be asked to show must have its animation.
    for (const auto& [kind, name] : kBehaviorNames)
        if (!m_animMapping.contains(std::string(name)))
            errors.emplace_back(
                platform::stringWithFormat("%@ behavior_name: %@ is not mapped to an animation", description(), name),
                0);
    for (const LDefinitionProxy<QVPetControlDef>& control : m_petControls)
        QVDefinitionReferences::check(errors, *this, control.proxy(), "controls");
    // The headlines are read highest threshold first: a rising one is never reached.
    for (size_t i = 1; i < m_delightThresholds.size(); ++i)
        if (m_delightThresholds[i]->threshold() > m_delightThresholds[i - 1]->threshold())
            errors.emplace_back(
                platform::stringWithFormat(
                    "%@ pet_delight: threshold %d after %d is never reached (list them highest first)", description(),
                    m_delightThresholds[i]->threshold(), m_delightThresholds[i - 1]->threshold()),
                0);
}

std::optional<std::string> QVPetDefaultDef::blurbForDelightThreshold_replacements(
    float delight, const platform::Value& replacements) const
{
    // The first threshold reached wins, which is why the order matters. With 80, 50 and 10, a
    // delight of 65.5 fails 80 and takes the headline of 50; a delight of 5 reaches none.
    for (const Ref<QVPetDelightThresholdDef>& threshold : m_delightThresholds)
        if (float(threshold->threshold()) <= delight)
            return threshold->localizedTitle(replacements);
    return std::nullopt;
}

std::optional<std::string> QVPetDefaultDef::randomBlurbForDelightTarget_replacements(
    std::string_view targetDefType, const platform::Value& replacements) const
{
    // None can mean two things here: no entry for the target type, or an entry whose count is not
    // positive.
    auto found = m_delightSubtitles.find(std::string(targetDefType));
    if (found == m_delightSubtitles.end())
        return std::nullopt;
    return found->second->randomLocalizedSubtitle(replacements);
}
