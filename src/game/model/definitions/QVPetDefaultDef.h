#pragma once

// The pets' tuning ("PetDefaultDef", the one record "default"): which animation each
// behaviour plays, how long a standard idle lasts, the entries of the pet control
// menu, and the delight headlines and subtitles.
//
//   std::optional<std::string> dance = QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::Dance);

#include "game/model/definitions/QVGameDef.h"
#include "platform/foundation/Value.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QVPetControlDef;

// The behaviours a pet's animation is chosen by; each looks up its behaviour name
// ("BEHAVIOR_WALK" ...) in the tuning's animation mapping.
enum class QVBehaviorAnimType : int32_t {
    Walk = 1,
    IdleSad = 2,
    IdleHappy = 3,
    Dance = 4,
    IdleStatic = 5,
    Talk = 6,
};

// One delight headline: shown from `threshold` delight up; its text is the string
// "<prefix>[<index>].title".
class QVPetDelightThresholdDef final : public platform::Object {
public:
    static Ref<QVPetDelightThresholdDef> initWithDictionary_prefix_index(
        const platform::Value& entry, std::string prefix, int32_t index);

    int32_t threshold() const { return m_threshold; }
    int32_t keyIndex() const { return m_keyIndex; }
    const std::string& prefix() const { return m_prefix; }
    std::string localizedTitle(const platform::Value& replacements) const;

private:
    int32_t m_threshold = 0;
    int32_t m_keyIndex = 0;
    std::string m_prefix;
};

// The subtitles for one kind of delight target ("SkinDef" buildings, "PetDef" pets):
// the strings "<prefix>.0" ... "<prefix>.<num - 1>".
class QVPetDelightSubtitleDef final : public platform::Object {
public:
    static Ref<QVPetDelightSubtitleDef> initWithDictionary(const platform::Value& entry);

    const std::string& targetDefType() const { return m_targetDefType; }
    const std::string& targetPrefix() const { return m_targetPrefix; }
    int32_t numOptions() const { return m_numOptions; }
    // One of the subtitles drawn at random; none when there are none.
    std::optional<std::string> randomLocalizedSubtitle(const platform::Value& replacements) const;

private:
    std::string m_targetDefType;
    std::string m_targetPrefix;
    int32_t m_numOptions = 0;
};

class QVPetDefaultDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVPetDefaultDef, "PetDefaultDef")
public:
    static LDefinitionProxy<QVPetDefaultDef> getDefault();
    // The behaviour name a kind looks up ("BEHAVIOR_DANCE" for Dance); none for a value
    // that is no kind.
    static std::optional<std::string_view> behaviorName(QVBehaviorAnimType kind);
    // The animation of a behaviour kind in the default tuning; none when the tuning does
    // not map it. A value that is no kind is a programming error.
    static std::optional<std::string> behaviorAnim(QVBehaviorAnimType kind);
    // The animations of the kinds, one of them drawn uniformly; none for no kinds.
    static std::optional<std::string> randomBehavior(std::initializer_list<QVBehaviorAnimType> kinds);
    static int32_t standardIdleTimeOfDefault();

    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // Behaviour name -> animation name.
    const std::map<std::string, std::string>& animMapping() const { return m_animMapping; }
    int32_t standardIdleTime() const { return m_standardIdleTime; }
    const std::vector<LDefinitionProxy<QVPetControlDef>>& petControls() const { return m_petControls; }
    const std::vector<Ref<QVPetDelightThresholdDef>>& delightThresholds() const { return m_delightThresholds; }
    const std::map<std::string, Ref<QVPetDelightSubtitleDef>>& delightSubtitles() const { return m_delightSubtitles; }

    // The headline of the first threshold (in the record's order, highest first) that
    // the delight reaches; none when it reaches none.
    std::optional<std::string> blurbForDelightThreshold_replacements(
        float delight, const platform::Value& replacements) const;
    // A random subtitle for a target of that definition type; none without a set.
    std::optional<std::string> randomBlurbForDelightTarget_replacements(
        std::string_view targetDefType, const platform::Value& replacements) const;

private:
    std::map<std::string, std::string> m_animMapping;
    int32_t m_standardIdleTime = 0;
    std::vector<LDefinitionProxy<QVPetControlDef>> m_petControls;
    std::vector<Ref<QVPetDelightThresholdDef>> m_delightThresholds;
    std::map<std::string, Ref<QVPetDelightSubtitleDef>> m_delightSubtitles;
};
