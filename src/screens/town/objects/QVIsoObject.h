#pragma once

// Every object of the town: buildings, pets, Hoplins and effects. On top of the world
// object it has a facing (bit 8 mirrors the node), a selection look (the node drawn
// with the selected-objects preset and highlighted), a brain and an animation player
// stepped with the object, a behaviour name, a bouncing arrow that points at it, and
// what the pet-delight state asks of a delight target.

#include "platform/foundation/Value.h"
#include "screens/town/ai/QVAIComponent.h"
#include "view/world/anim/LGActionAnimationPlayer.h"
#include "view/world/objects/LGObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CCNode;
class QVAIMovementParams;
class QVBuildingIsoObject;
class LGRigModel;

// Collision flags of town objects, on the objects and in the world's flag grid.
inline constexpr uint32_t kQVCollisionBuilding = 1;
inline constexpr uint32_t kQVCollisionPet = 2;
inline constexpr uint32_t kQVCollisionRoad = 4;
inline constexpr uint32_t kQVCollisionBlockingRoad = 8;
inline constexpr uint32_t kQVCollisionExpansion = 16;
inline constexpr uint32_t kQVCollisionHoplin = 32;

// Drawing tags of town nodes (indexes of the world's drawing presets).
inline constexpr uint32_t kQVDrawingTagExpansion = 1;
inline constexpr uint32_t kQVDrawingTagRoad = 4;
inline constexpr uint32_t kQVDrawingTagSelected = 11;

// Facing values: bit 2 faces away from the viewer, bit 8 mirrors the node.
inline constexpr int32_t kQVOrientationAwayBit = 2;
inline constexpr int32_t kQVOrientationMirrorBit = 8;

class QVIsoObject : public LGObject {
public:
    QVIsoObject();
    ~QVIsoObject() override;

    void initWithNode_gridBounds_collisionFlags(
        const Ref<LGSprite>& node, const CGRect& gridBounds, uint32_t flags) override;
    // A sprite from the node key; footprint (0, 0, width, height).
    void initWithNodeKey_isoWidth_isoHeight(const std::string& key, int32_t width, int32_t height);
    // The rig's node, footprint one cell.
    void initWithRigModel(const Ref<LGRigModel>& rigModel);
    std::string fallbackNodeKey() const override { return "MissingFrame"; }

    int32_t orientation() const { return m_orientation; }
    virtual void setOrientation(int32_t orientation);
    bool selected() const { return m_selected; }
    virtual void setSelected(bool selected);

    // The base step, then the brain's, then the animation player's.
    void update(float seconds) override;
    // When the world takes the object out: the arrow goes, the brain is disposed.
    void cleanup() override;

    QVAIComponent* brain() const { return m_brain.get(); }
    void setBrain(const Ref<QVAIComponent>& brain) { m_brain = brain; }
    LGActionAnimationPlayer* animPlayer() const { return m_animPlayer.get(); }
    void setAnimPlayer(const Ref<LGActionAnimationPlayer>& player) { m_animPlayer = player; }
    const std::string& behavior() const { return m_behavior; }
    virtual void setBehavior(std::string behavior) { m_behavior = std::move(behavior); }
    const std::string& objectName() const { return m_objectName; }
    void setObjectName(std::string name) { m_objectName = std::move(name); }

    // Delight targets: houses, businesses, decorations and pets answer their model.
    bool isAvailableAsDelightTarget();
    virtual Ref<platform::Object> getDelightTargetModel() { return {}; }
    Ref<platform::Object> getDelightTargetDef();

    // The arrow bouncing over the object; tapping it taps the object.
    void attachArrow();
    void hideArrow();
    void arrowClicked();
    CCNode* arrow() const { return m_arrow.get(); }
    // Every accessory but the arrow.
    void removeAllAccessories();

    // Behaviour hooks that pets and Hoplins answer.
    virtual Ref<QVAIMovementParams> movementParams();
    virtual std::string getBehaviorForRandomIdle();
    virtual void buildingEntered_building(QVBuildingIsoObject&) { }

    // The "poof" effect.
    void playPoofAnim();
    void poofAnimComplete();

    // The object-info table ("tiles" of the bundle's "TestBuildings.json").
    static const platform::Value& _cachedObjectInfo();
    static std::vector<std::string> availableObjectNames();
    static void resetCachedObjectInfo();
    static platform::Value newCachedInfoWithContentsOfFile(const std::string& path);

    // The drawing tag restored on deselection; none (all bits) until the first selection.
    uint32_t savedDrawingTag() const { return m_savedDrawingTag; }

private:
    int32_t m_orientation = 0;
    bool m_selected = false;
    uint32_t m_savedDrawingTag = UINT32_MAX;
    Ref<QVAIComponent> m_brain;
    Ref<LGActionAnimationPlayer> m_animPlayer;
    std::string m_behavior;
    std::string m_objectName;
    Ref<CCNode> m_arrow;
};

// One effect animation played once; the object then leaves its world.
class QVVFXIsoObject : public QVIsoObject {
public:
    QVVFXIsoObject();
    void playAnimation_attachPoint(const std::string& name, const Ref<class LGAttachPoint>& attachPoint);
    void animComplete();
    void ended();
};
