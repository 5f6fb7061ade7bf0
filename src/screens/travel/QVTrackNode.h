#pragma once

// One row of the train screen as a scene: a 480 x 60 point strip with a tunnel
// background, two endlessly tiled scenery layers (rolling hills and rails) that scroll
// at their own rates, tunnel end caps at both ends and, on the strip, the track's train.
// A row's cell state configures it: the background by a QVTrackBackgroundConfig (rebuilt
// only when it really changes), the train through the state as the train's delegate.
//
//   Ref<QVTrackNode> track = QVTrackNode::node();
//   track->doOneTimeInit();
//   track->installedState(&cellState);   // background and a new train for the row

#include "screens/travel/QVTrainNode.h"

#include "view/engine/nodes/CCParallaxNode.h"
#include "view/engine/sprites/CCSprite.h"

#include <optional>
#include <string>
#include <vector>

// The strip's look: the background (an asset or sprite frame name), the end caps
// (sprite frame names) and the two scenery tiles (image files).
class QVTrackBackgroundConfig final : public platform::Object {
public:
    std::optional<std::string> backgroundSpriteName;
    std::optional<std::string> endCapFrontSpriteName;
    std::optional<std::string> endCapBackSpriteName;
    std::optional<std::string> hillsTexture;
    std::optional<std::string> tracksTexture;

    // Equal when all five are given and equal (a missing one is never equal).
    bool isEqual(const QVTrackBackgroundConfig& other) const;
};

// The row's cell state, as its track sees it.
class QVTrackNodeState : public QVTrainNodeDelegate {
public:
    virtual Ref<QVTrackBackgroundConfig> engineNodeBackgroundConfig() const = 0;

protected:
    ~QVTrackNodeState() = default;
};

class QVTrackNode final : public CCNode {
public:
    static constexpr float kWidth = 480, kHeight = 60;
    static constexpr float kSceneryWidth = 230400;
    static constexpr int32_t kParallaxTag = 25;
    static constexpr int32_t kBackgroundZ = 0, kParallaxZ = 10, kBackCapZ = 20, kTrainZ = 30, kFrontCapZ = 40;

    static Ref<QVTrackNode> node() { return makeRef<QVTrackNode>(); }

    // Once: no end caps, position and size from (0, 0, 480, 60).
    void doOneTimeInit();
    // A new cell state: its background, and a new train with the state as its delegate.
    void installedState(QVTrackNodeState* state);
    void setBackgroundConfig(const Ref<QVTrackBackgroundConfig>& config);
    const Ref<QVTrackBackgroundConfig>& backgroundConfig() const { return m_backgroundConfig; }
    void purgeTrainNode();
    // Drops the train only.
    void reset() { purgeTrainNode(); }
    void notifyTrainBoosted();
    // The list pages with the director paused: the train re-plans from where it stands.
    void beganScrolling() { }
    void endedScrolling();

    const Ref<QVTrainNode>& trainNode() const { return m_trainNode; }
    const Ref<CCSprite>& backgroundSprite() const { return m_backgroundSprite; }
    const Ref<CCParallaxNode>& parallaxNode() const { return m_parallaxNode; }
    const std::vector<Ref<CCSprite>>& tunnelEndCaps() const { return m_tunnelEndCaps; }
    // How many times the background was built (it is kept for an equal configuration).
    int backgroundBuilds() const { return m_backgroundBuilds; }

    // A sprite of a sprite frame of that name, else of the UI asset image of that name.
    static Ref<CCSprite> spriteFromAssetName(const std::string& name);

private:
    void addEndCaps(const std::string& frameName, float y, int32_t z);

    Ref<QVTrainNode> m_trainNode;
    Ref<CCSprite> m_backgroundSprite;
    Ref<CCParallaxNode> m_parallaxNode;
    std::vector<Ref<CCSprite>> m_tunnelEndCaps;
    Ref<QVTrackBackgroundConfig> m_backgroundConfig;
    bool m_didOneTimeInit = false;
    int m_backgroundBuilds = 0;
};
