#pragma once

// One skeletal animation of a rig set, read in place from the set's bytes (which
// it shares, so they live as long as the animation does). Sampling poses the
// animated bones at a point of the animation and hands them to a model.

#include "game/model/definitions/LGameDefinition.h"
#include "platform/foundation/CGGeometry.h"
#include "view/world/rig/LGFileStringTable.h"
#include "view/world/rig/LGRig.h"
#include "view/world/rig/LGRigAnimEvent.h"

#include <memory>
#include <vector>

// What sampling poses: the rig model, or anything else that takes posed bones.
class LGRigBonesTarget {
public:
    virtual ~LGRigBonesTarget() = default;
    virtual void updateBones_count(const LGRigBoneTag* bones, int32_t count) = 0;
};

class LGRigAnimDef : public LGameDefinition {
    QV_DECLARE_DEFINITION(LGRigAnimDef, "LGRigAnimDef")
public:
    // The animation block `blockOffset` bytes into the set's bytes. Every offset,
    // count and index of the block is checked against the bytes and the string
    // table; a damaged block is refused (LRigAnimSetErrorDomain).
    platform::Expected<void> initWithBytes_stringTable(
        std::shared_ptr<const std::vector<uint8_t>> data, uint64_t blockOffset, Ref<LGFileStringTable> stringTable);

    const Ref<LGFileStringTable>& stringTable() const { return m_stringTable; }
    const uint8_t* header() const { return m_data->data() + m_blockOffset; }
    // The bone records (40 bytes each, boneCount of them).
    const uint8_t* bones() const { return m_data->data() + m_bonesOffset; }
    const uint8_t* tracksData() const { return m_data->data() + m_tracksOffset; }

    int32_t frameCount() const { return m_frameCount; }
    float secondsPerFrame() const { return m_secondsPerFrame; }
    // frameCount × secondsPerFrame
    float duration() const { return float(m_frameCount) * m_secondsPerFrame; }
    int32_t boneCount() const { return m_boneCount; }
    int32_t animatedBoneCount() const { return m_animatedBoneCount; }
    CGPoint anchor() const { return m_anchor; }
    CGSize size() const { return m_size; }

    uint32_t boneGfxKeyCount() const { return m_gfxKeyCount; }
    // The graphics key that graphics key index `index` selects; an index outside the
    // table is an assertion.
    const std::string& boneGfxKeyAtIndex(int32_t index) const;
    // The graphics key string of bone `index`; an index outside the bones is an assertion.
    const std::string& gfxKeyForBoneAtIndex(int32_t index) const;

    // Events, built on first request; a payload that is not a JSON object drops that event.
    const std::vector<Ref<LGRigAnimEvent>>& events() const;
    // Trigger times in [start, finish), or, when start > finish (the window wrapped
    // past the end of a loop), at or after start or before finish; file order.
    std::vector<Ref<LGRigAnimEvent>> eventsBetweenStartTime_finishTime(float start, float finish) const;

    // Poses the animated bones at t (0 to 1) and hands them to the target.
    void evaluateAtParameterizedTime_toModel(float t, LGRigBonesTarget& model) const;
    // t = seconds / duration
    void evaluateAtTime_toModel(float seconds, LGRigBonesTarget& model) const;

private:
    std::shared_ptr<const std::vector<uint8_t>> m_data;
    Ref<LGFileStringTable> m_stringTable;
    uint64_t m_blockOffset = 0;
    uint64_t m_bonesOffset = 0;
    uint64_t m_tracksOffset = 0;
    uint64_t m_eventsOffset = 0;
    uint64_t m_gfxKeysOffset = 0;
    int32_t m_frameCount = 0;
    float m_secondsPerFrame = 0;
    int32_t m_boneCount = 0;
    int32_t m_animatedBoneCount = 0;
    uint32_t m_eventCount = 0;
    uint32_t m_gfxKeyCount = 0;
    CGPoint m_anchor;
    CGSize m_size;
    mutable std::unique_ptr<std::vector<Ref<LGRigAnimEvent>>> m_events;
};
