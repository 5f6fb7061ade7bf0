#pragma once

// One kind of pet ("PetDef"): species and rig, colours, groups, its dreams, rewards
// and its store presentation, with a menu icon and portraits rendered off screen.
// Process-wide: the pet groups (filled as pets are built) and the texture name list.

#include "game/model/definitions/QVColorDef.h"
#include "game/model/definitions/QVDefinitionServices.h"
#include "game/model/definitions/QVGameDef.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVHousingDef;
class QVBusinessDef;
class QVDreamDef;

class QVPetDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVPetDef, "PetDef")
public:
    using ImageCompletion = std::function<void(Ref<platform::Image>)>;
    static constexpr float storeImageRenderScale = 1.5f;

    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    // The group registry and the texture names
    static void registerPetDefForGroups(const QVPetDef& pet);
    static std::vector<LDefinitionProxy<QVPetDef>> petDefsForGroup(std::string_view group);
    static const std::vector<std::string>& textureNamesToLoad();
    static void resetPetDef();

    bool isMale() const { return m_isMale; }
    const std::string& species() const { return m_species; }
    const std::string& rigType() const { return m_rigType; }
    const std::string& headIconName() const { return m_headIcon; }
    const Ref<QVColorDef>& colorOne() const { return m_colorOne; }
    const Ref<QVColorDef>& colorTwo() const { return m_colorTwo; }
    // Proxies for a "PetPersonalityDef" and a "DelightRewardDef" (empty when not named).
    const Ref<LGameDefinitionProxy>& personalityDef() const { return m_personalityDef; }
    const Ref<LGameDefinitionProxy>& delightRewardDef() const { return m_delightRewardDef; }
    const std::set<std::string>& groups() const { return m_groups; }
    const std::string& sfxString() const { return m_sfx; }
    const std::vector<Ref<LGameDefinitionProxy>>& petDreamDefs() const { return m_dreamDefs; }

    bool tweetArrival() const { return property("tweet_arrival").boolValue(); }
    float rewardLevel() const { return property("reward_level").floatValue(); }
    // Registry lookups: none when the record names nothing or a missing record.
    Ref<LGameDefinition> allDreamsCompletedRewardDef() const;
    Ref<LGameDefinition> moveInRewardDef() const;
    Ref<QVPetDef> dreamPartnerPet() const;
    Ref<LGameDefinition> houseConstructionTask() const;

    bool isLargerPet() const { return m_rigType != "small" && m_rigType != "bird"; }
    Ref<platform::Image> headIcon() const;
    // A new reward generated from the all-dreams reward definition, with the pet as
    // its context; none without that definition or without the reward code.
    Ref<platform::Object> getPetAllDreamsCompleteReward() const;
    // The picture of what the all-dreams reward pays: hard currency, else soft, else experience.
    Ref<platform::Image> monetaryDreamRewardImage() const;
    // The dream-house dream's house and the dream-business dream's business, or none.
    Ref<QVHousingDef> dreamHouseDef() const;
    Ref<QVBusinessDef> dreamBusinessDef() const;

    // Store presentation
    std::string storeDisplayName() const { return localizedStringWithKey("display_name"); }
    std::string storeDisplayInfo() const { return localizedStringWithKey("description"); }
    std::string storeLockInfo() const { return localizedStringWithKey("lock_description"); }
    std::string storeLockInfo(const platform::Value& dataSource) const
    {
        return localizedStringWithKey_replacementDict("lock_description", dataSource);
    }
    // The player's pets plus "have_lock" (true without a lock, else whether the player
    // holds it).
    platform::Value storeExpressionDataSource(const std::optional<std::string>& lockIdentifier) const;

    // Rendered images: the cached render or none while it renders.
    Ref<platform::Image> menuIconImage() const;
    Ref<platform::Image> storeDisplayIcon() const { return menuIconImage(); }
    Ref<platform::Image> fullSizeImageWithBehavior(const std::string& animation) const;
    Ref<platform::Image> fullSizeImage() const;
    // Calls the completion later on the main thread, with the icon once it is rendered.
    void fetchMenuIconImage(ImageCompletion completion) const;
    void fetchStoreDisplayIcon(ImageCompletion completion) const { fetchMenuIconImage(std::move(completion)); }

    Ref<platform::Image> imageForDelightTarget() const { return headIcon(); }
    std::string nameForDelightTarget() const { return storeDisplayName(); }

private:
    Ref<LGameDefinition> lookup(std::string_view key, std::string_view type) const;

    bool m_isMale = false;
    std::string m_species;
    std::string m_rigType;
    std::string m_headIcon;
    Ref<QVColorDef> m_colorOne;
    Ref<QVColorDef> m_colorTwo;
    Ref<LGameDefinitionProxy> m_personalityDef;
    Ref<LGameDefinitionProxy> m_delightRewardDef;
    std::set<std::string> m_groups;
    std::string m_sfx;
    std::vector<Ref<LGameDefinitionProxy>> m_dreamDefs;
    Ref<LGameDefinitionProxy> m_dreamHouseDream;
    Ref<LGameDefinitionProxy> m_dreamBusinessDream;
};
