#pragma once

// The drawn form of a skeletal animation: a node whose child nodes, one per bone
// with graphics, are posed from the sampled bones. A data source supplies the
// nodes and, per graphics key of the animation, the sprite frame name, anchor and
// colour to show; a delegate hears of bounds changes.

#include "view/engine/support/ccTypes.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/rig/LGRig.h"
#include "view/world/rig/LGRigAnimDef.h"

#include <span>
#include <string>
#include <vector>

class CCTexture2D;
class LGRigModel;

// What the data source says about one graphics key.
struct LGRigAnimBoneKeyInfoTag {
    std::string object; // sprite frame name; empty hides every bone that selects the key
    CGPoint anchor;
    ccColor3B color { 255, 255, 255 };
};

class LGRigModelDataSource {
public:
    // Exactly the animation's bone count entries in bone order: the node that draws
    // bone i (its tag is its z order), or none for a bone without graphics.
    virtual std::vector<Ref<CCNode>> rigModel_spritesForAnim(LGRigModel& model, const LGRigAnimDef& animation) = 0;
    // Fills entries 0 to the animation's boneGfxKeyCount − 1 (they arrive with empty names).
    virtual void rigModel_updateAnimBoneKeyInfo_forAnim(
        LGRigModel& model, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef& animation)
        = 0;
    // The model has removed these nodes and no longer uses them.
    virtual void rigModel_finishedWithSprites(LGRigModel& model, const std::vector<Ref<CCNode>>& sprites) = 0;

protected:
    ~LGRigModelDataSource() = default;
};

class LGRigModelDelegate {
public:
    // After every loadSpritesForAnim, with the model's bounding box in points.
    virtual void rigModel_didUpdateBounds(LGRigModel& model, CGRect bounds) = 0;

protected:
    ~LGRigModelDelegate() = default;
};

// Poses one bone node: the transform and visibility from the bone, and, with key
// info, a sprite's frame, anchor and colour (a sprite whose frame does not exist
// is hidden); other nodes take only the anchor from the key info.
void LGRigNodeSetFromBone_info(CCNode& node, const LGRigBoneTag& bone, const LGRigAnimBoneKeyInfoTag* info);

class LGRigModel : public LGNode, public LGRigBonesTarget {
public:
    LGRigModel();
    ~LGRigModel() override;
    static Ref<LGRigModel> model() { return makeRef<LGRigModel>(); }

    // Frees the bones and allocates the animation's, at rest; then loads and poses the nodes.
    void loadRigForAnim(const Ref<LGRigAnimDef>& animation);
    // New bone nodes and key info for the animation; the bones are not touched.
    void loadSpritesForAnim(const Ref<LGRigAnimDef>& animation);
    // Picks up changed graphics (a new colour or look) for the current animation.
    void reloadAppearance();
    void updateAllSpritesFromBones();
    // Sampled bones: their ids must match the loaded rig (assertions).
    void updateBones_count(const LGRigBoneTag* bones, int32_t count) override;

    void reserveAnimBoneKeyInfo(uint32_t count);
    void resetAnimBoneKeyInfo();
    void resetBoneSpriteList();
    void resetCompositeSpriteChildren() { resetBoneSpriteList(); }

    LGNode& compositeModel();
    // The content size placed at minus the current animation's anchor, through the
    // node-to-parent transform.
    CGRect boundingBoxInPixels();
    CGRect boundingBox();
    // Also every bone node and every child of a bone node.
    void setVertexZ(float z) override;

    CCTexture2D* texture() const { return m_texture; }
    void setTexture(CCTexture2D* texture) { m_texture = texture; }
    LGRigModelDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(LGRigModelDataSource* source) { m_dataSource = source; }
    LGRigModelDelegate* delegate() const { return m_delegate; }
    void setDelegate(LGRigModelDelegate* delegate) { m_delegate = delegate; }
    float scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(float factor) { m_scaleFactor = factor; }
    uint32_t drawingTag() const { return m_drawingTag; }
    void setDrawingTag(uint32_t tag) { m_drawingTag = tag; }
    const Ref<LGRigAnimDef>& currentAnim() const { return m_currentAnim; }
    const std::vector<Ref<CCNode>>& boneSpriteList() const { return m_boneSpriteList; }
    const LGRig& rig() const { return m_rig; }
    const std::vector<LGRigAnimBoneKeyInfoTag>& animBoneKeyInfo() const { return m_animBoneKeyInfo; }
    uint32_t animBoneKeyInfoLength() const { return uint32_t(m_animBoneKeyInfo.size()); }

private:
    const LGRigAnimBoneKeyInfoTag* keyInfoForIndex(uint8_t index) const;
    void poseNode(CCNode& node, const LGRigBoneTag& bone, const LGRigAnimBoneKeyInfoTag* info) const;

    // Both not held: the owner that set them outlives the model or clears them first.
    LGRigModelDataSource* m_dataSource = nullptr;
    LGRigModelDelegate* m_delegate = nullptr;
    LGRig m_rig;
    std::vector<Ref<CCNode>> m_boneSpriteList;
    bool m_hasBoneSpriteList = false;
    Ref<LGNode> m_compositeModel;
    CCTexture2D* m_texture = nullptr; // stored for the data source, not held
    uint32_t m_drawingTag = 9;
    float m_scaleFactor = 1;
    Ref<LGRigAnimDef> m_currentAnim;
    std::vector<LGRigAnimBoneKeyInfoTag> m_animBoneKeyInfo;
};
