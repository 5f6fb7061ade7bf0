// Fuzzes the rig animation set reader (a downloaded file) with arbitrary bytes.
// Properties checked: reading never crashes or reads outside the bytes (the reader
// gets an exact-size copy, so the sanitizer sees any overrun); failures are the
// reader's own errors; a set that reads can be sampled at any time of each of its
// animations, its events listed and every graphics key looked up, within the bones
// the animation declares.

#include "view/world/rig/LGRigAnimDef.h"
#include "view/world/rig/LRigAnimSetDef.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void requireRigSet(bool condition)
{
    if (!condition)
        std::abort();
}

struct RigFuzzBones final : LGRigBonesTarget {
    int32_t limit = 0;
    void updateBones_count(const LGRigBoneTag* bones, int32_t count) override
    {
        requireRigSet(count >= 0 && count <= limit);
        for (int32_t i = 0; i < count; ++i)
            requireRigSet(bones[i].boneId >= 0 && bones[i].boneId < limit);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LGameDefinition::clearDefinitions();
    Ref<LRigAnimSetDef> set = makeRef<LRigAnimSetDef>();
    platform::Expected<void> read = set->initWithData(std::vector<uint8_t>(data, data + size));
    if (!read) {
        requireRigSet(read.error().domain == LRigAnimSetErrorDomain);
        requireRigSet(LGRigAnimDef::allDefinitions() == nullptr);
        return 0;
    }
    for (const std::string& name : set->animationNames()) {
        Ref<LGRigAnimDef> animation = LGRigAnimDef::definition(name);
        requireRigSet(animation != nullptr);
        RigFuzzBones bones;
        bones.limit = animation->boneCount();
        for (float t : { 0.0f, 0.33f, 0.5f, 0.999f, 1.0f })
            animation->evaluateAtParameterizedTime_toModel(t, bones);
        for (uint32_t k = 0; k < animation->boneGfxKeyCount(); ++k)
            (void)animation->boneGfxKeyAtIndex(int32_t(k));
        for (int32_t b = 0; b < animation->boneCount(); ++b)
            (void)animation->gfxKeyForBoneAtIndex(b);
        (void)animation->eventsBetweenStartTime_finishTime(animation->duration() / 2, animation->duration() / 3);
    }
    LGameDefinition::clearDefinitions();
    return 0;
}
