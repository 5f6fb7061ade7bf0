#pragma once

// A train the player can own ("TrainDef"), sold in the store's "train" category. It brings
// a task modifier that changes every courier mission it carries. Trains marked
// "can_grant_on_new_track" are the ones a newly added track may be given for free.

#include "game/model/definitions/QVGameDef.h"
#include "game/model/definitions/QVTaskModifierDef.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <string>
#include <vector>

class QVTrainDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVTrainDef, "TrainDef")
public:
    bool initWithDictionary(const platform::Value& record) override;
    void validate(std::vector<platform::Error>& errors) const override;

    const std::string& rigType() const { return m_rigType; }
    const std::string& trainType() const { return m_trainType; }
    const std::string& trainIconName() const { return m_trainIconName; }
    bool canUseAsDefaultMissionTrain() const { return m_canUseAsDefaultMissionTrain; }
    // An empty handle when the record names no modifier.
    const LDefinitionProxy<QVTaskModifierDef>& taskModifierDef() const { return m_taskModifierDef; }
    // Read from the record on each call, so a tuned value shows without a reload.
    float parallaxSpeed() const { return property("parallax_speed").floatValue(); }
    float parallaxWarpSpeedMultiplier() const { return property("parallax_warp_speed_multiplier").floatValue(); }

    std::string storeDisplayName() const { return localizedStringWithKey("train_display_name"); }
    // The store icon, loaded on first use and kept.
    Ref<platform::Image> storeDisplayIcon() const;
    void fetchStoreDisplayIcon(const std::function<void(Ref<platform::Image>)>& callback) const
    {
        callback(storeDisplayIcon());
    }

    // A random train among those a new track may be given; none when no train allows it.
    static LDefinitionProxy<QVTrainDef> randomDefaultMissionTrainDef();
    static const std::vector<LDefinitionProxy<QVTrainDef>>& defaultMissionTrainDefs();
    // Forgets the default trains (the application data is being reset).
    static void reset();

private:
    std::string m_rigType;
    std::string m_trainType;
    std::string m_trainIconName;
    bool m_canUseAsDefaultMissionTrain = false;
    LDefinitionProxy<QVTaskModifierDef> m_taskModifierDef;
    mutable Ref<platform::Image> m_trainIcon;
};
