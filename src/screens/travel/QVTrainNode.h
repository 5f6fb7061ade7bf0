#pragma once

// The train on a row of the train screen: the track's train as a skeletal rig that
// rolls from the left end of its 480-point strip (x 36) to the right end (x 444) over a
// courier mission's whole travel time, so its place always shows how far the mission
// has come, while the strip's scenery scrolls behind it. A hurried mission dashes to
// the end; an idle train stands at the left end, a finished one at the right.
//
//   Ref<QVTrainNode> train = QVTrainNode::node();
//   train->setParallaxNode(track->parallaxNode());
//   train->setTrainNodeDelegate(&cellState);   // not kept alive; plans the motion
//   ...
//   train->wasBoosted();                       // the player hurried the mission

#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/rig/LGRigAnimationPlayer.h"
#include "view/world/rig/LGRigModel.h"
#include "view/world/rig/LGRigModelGfxDef.h"

#include "game/model/definitions/QVTrainDef.h"

#include <map>
#include <string>

class CCParallaxNode;

// What a row tells its train: which train and how long its trip takes.
class QVTrainNodeConfig final : public platform::Object {
public:
    enum TrainType : int32_t { Mission = 0, Idle = 1, None = 2 };

    int32_t trainType() const { return m_trainType; }
    void setTrainType(int32_t type) { m_trainType = type; }
    const Ref<QVTrainDef>& trainDef() const { return m_trainDef; }
    void setTrainDef(Ref<QVTrainDef> def) { m_trainDef = std::move(def); }
    // Seconds; the mission's travel time, 0 otherwise.
    double totalTravelTime() const { return m_totalTravelTime; }
    void setTotalTravelTime(double seconds) { m_totalTravelTime = seconds; }

private:
    int32_t m_trainType = None;
    Ref<QVTrainDef> m_trainDef;
    double m_totalTravelTime = 0;
};

// The row's cell state, as its train sees it.
class QVTrainNodeDelegate {
public:
    virtual Ref<QVTrainNodeConfig> config() const = 0;
    // How far the mission has come, 0 to 1.
    virtual double currentPercentage() const = 0;

protected:
    ~QVTrainNodeDelegate() = default;
};

class QVTrainNode final : public CCNode, public LGRigModelDataSource {
public:
    static constexpr float kStartX = 36, kEndX = 444, kTrackY = 32;
    static constexpr float kWarpSpeed = 68, kBoostedSpeed = 68; // points per second
    static constexpr int32_t kFacingRight = 1 << 8;
    enum Flags : uint32_t { Boosted = 1, DidFirstUpdate = 2, WasPausedNearEnd = 4 };

    static Ref<QVTrainNode> node() { return makeRef<QVTrainNode>(); }
    QVTrainNode();
    ~QVTrainNode() override;

    // Set-up
    void setTrainNodeDelegate(QVTrainNodeDelegate* delegate);
    QVTrainNodeDelegate* trainNodeDelegate() const { return m_trainNodeDelegate; }
    void setParallaxNode(CCParallaxNode* node) { m_parallaxNode = node; }
    CCParallaxNode* parallaxNode() const { return m_parallaxNode; }

    // Motion
    // Plans the moves from where the train stands now.
    void refreshTrain();
    // The mission was hurried: dash to the end, running.
    void wasBoosted();
    bool beSpeedy() const { return (m_flags & (Boosted | WasPausedNearEnd)) != 0; }
    void reachedDestination();
    // x is 36 when the flags are equal, else 444; y is 32.
    static CGPoint getMaxPos_direction(bool toEnd, bool reversed);
    CGPoint getPercentagePos(double fraction) const;

    // The rig
    void buildTrainAvatar();
    // Plays "<rig type>_<name>_fr", drawn facing right or mirrored.
    void setTrainAnimation(const std::string& name);
    LGBatchPool& batchNode();
    // Children go into the batch pool.
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;

    // Rig data source: the looks of the train, "fire" and "smoke", by bone identifier.
    std::vector<Ref<CCNode>> rigModel_spritesForAnim(LGRigModel& model, const LGRigAnimDef& animation) override;
    void rigModel_updateAnimBoneKeyInfo_forAnim(
        LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef& animation) override;
    void rigModel_finishedWithSprites(LGRigModel&, const std::vector<Ref<CCNode>>&) override { }

    // State
    const Ref<QVTrainNodeConfig>& config() const { return m_config; }
    uint32_t flags() const { return m_flags; }
    CGPoint startPos() const { return m_startPos; }
    CGPoint endPos() const { return m_endPos; }
    float trainSpeed() const { return m_trainSpeed; }
    int32_t facing() const { return m_facing; }
    const Ref<LGRigModel>& trainModel() const { return m_trainModel; }
    const Ref<LGRigAnimationPlayer>& trainAnimPlayer() const { return m_trainAnimPlayer; }
    // The animation playing ("loco_walk_fr"), empty before any.
    const std::string& trainAnimationName() const { return m_trainAnimationName; }
    // The last plan's catch-up and steady times, for the row's tests and probes.
    double catchUpSeconds() const { return m_catchUpSeconds; }
    double steadySeconds() const { return m_steadySeconds; }

    // The rig's scale on the strip.
    static constexpr float kRigScaleFactor = 0.3f;

private:
    const std::map<std::string, Ref<LGRigModelGfxDef>>& boneMap();

    Ref<QVTrainNodeConfig> m_config;
    QVTrainNodeDelegate* m_trainNodeDelegate = nullptr;
    Ref<LGRigModel> m_trainModel;
    Ref<LGRigAnimationPlayer> m_trainAnimPlayer;
    CCParallaxNode* m_parallaxNode = nullptr; // the track node's, which outlives its train node
    Ref<LGBatchPool> m_batchNode;
    CGPoint m_startPos { kStartX, kTrackY };
    CGPoint m_endPos { kEndX, kTrackY };
    float m_warpSpeed = kWarpSpeed;
    float m_boostedSpeed = kBoostedSpeed;
    float m_trainSpeed = 0;
    float m_movementDirection = 1;
    int32_t m_facing = 9;
    uint32_t m_flags = 0;
    bool m_boneMapBuilt = false;
    std::map<std::string, Ref<LGRigModelGfxDef>> m_boneMap;
    std::string m_trainAnimationName;
    double m_catchUpSeconds = 0;
    double m_steadySeconds = 0;
};
