/*
 * Keeps an array of bones and a parallel list of nodes, where a bone's id is its index in both.
 * Loading an animation rebuilds the bones from its records, gets one node per bone from the data
 * source, fills the graphics key table and poses everything once. Later updates overwrite the
 * stored bones and pose their nodes, touching graphics only when a bone's key changes. Nodes hang
 * under a composite child and are given back to the data source when the list is reset.
 */
#include "view/world/rig/LGRigModel.h"

#include "platform/foundation/Assert.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccMacros.h"
#include "view/world/textures/LTSpriteFrame.h"

void LGRigNodeSetFromBone_info(CCNode& node, const LGRigBoneTag& bone, const LGRigAnimBoneKeyInfoTag* info)
{
    // The setters keep the position in pixels and mark the transforms dirty.
    node.setPosition(bone.position);
    node.setScaleX(bone.scale.x);
    node.setScaleY(bone.scale.y);
    node.setSkewY(bone.skew);
    node.setRotation(bone.rotation);
    bool visible = bone.visible != 0;
    if (auto* sprite = dynamic_cast<CCSprite*>(&node)) {
        // A null info means the graphics stay as they are and only transform and visibility
        // change. An info whose object is empty or names no existing frame hides the sprite, even
        // if the bone is visible.
        if (info) {
            if (!info->object.empty() && LTSpriteFrame::spriteFrameExists(info->object)) {
                if (Ref<CCSpriteFrame> frame = LTSpriteFrame::spriteFrameNamed(info->object))
                    sprite->setDisplayFrame(*frame);
                sprite->setAnchorPoint(info->anchor);
                sprite->setColor(info->color);
            } else {
                visible = false;
            }
        }
        sprite->setVisible(visible);
        sprite->setDirtyRecursively(true);
        return;
    }
    node.setVisible(visible);
    if (info)
        node.setAnchorPoint(info->anchor);
    node.setDirtyRecursively(true);
}

LGRigModel::LGRigModel() = default;

LGRigModel::~LGRigModel()
{
    // Runs while the data source is still set, since the nodes are handed back to it.
    resetBoneSpriteList();
    LGRigFree(m_rig);
    m_dataSource = nullptr;
    m_delegate = nullptr;
}

LGNode& LGRigModel::compositeModel()
{
    // Created on first use and then kept; later loads only replace its children.
    if (!m_compositeModel) {
        m_compositeModel = LGNode::node();
        m_compositeModel->setAnchorPoint(CGPoint { 0, 0 });
        addChild(m_compositeModel);
    }
    return *m_compositeModel;
}

void LGRigModel::loadRigForAnim(const Ref<LGRigAnimDef>& animation)
{
    QV_ASSERT(animation, "rig model: no animation to load");
    resetCompositeSpriteChildren();
    LGRigFree(m_rig);
    LGRigAlloc(m_rig, animation->boneCount());
    // The bones must be in place before sprites are posed, and updateBones_count() later checks
    // incoming ids against the ids stored here.
    LGRigSetRigBonesFromFileBones(m_rig.bones.get(), animation->bones(), m_rig.boneCount);
    loadSpritesForAnim(animation);
    updateAllSpritesFromBones();
}

void LGRigModel::reserveAnimBoneKeyInfo(uint32_t count)
{
    // Grows with 8 spare entries and never shrinks: a count of 20 on an empty table gives 28.
    // Resizing may move the table, so pointers from keyInfoForIndex() must not be held across a
    // load.
    if (m_animBoneKeyInfo.size() < count)
        m_animBoneKeyInfo.resize(size_t(count) + 8);
}

void LGRigModel::resetAnimBoneKeyInfo()
{
    // An empty object hides a sprite that uses the key, so entries the data source doesn't fill
    // can't show graphics left from the previous animation.
    for (LGRigAnimBoneKeyInfoTag& info : m_animBoneKeyInfo)
        info.object.clear();
}

void LGRigModel::resetBoneSpriteList()
{
    if (!m_hasBoneSpriteList)
        return;
    if (m_compositeModel)
        m_compositeModel->removeAllChildrenWithCleanup(true);
    // The list is moved out and the flag cleared before the data source is called, so a nested
    // reset returns early instead of handing the nodes back twice.
    std::vector<Ref<CCNode>> list = std::move(m_boneSpriteList);
    m_boneSpriteList.clear();
    m_hasBoneSpriteList = false;
    if (m_dataSource)
        m_dataSource->rigModel_finishedWithSprites(*this, list);
}

void LGRigModel::loadSpritesForAnim(const Ref<LGRigAnimDef>& animation)
{
    QV_ASSERT(animation, "rig model: no animation to load");
    reserveAnimBoneKeyInfo(animation->boneGfxKeyCount());
    resetAnimBoneKeyInfo();
    // Set before the data source and delegate are called, because keyInfoForIndex() and
    // boundingBox() depend on it.
    m_currentAnim = animation;
    setContentSize(CGSize { animation->size().width * m_scaleFactor, animation->size().height * m_scaleFactor });
    resetBoneSpriteList();

    const size_t boneCount = size_t(animation->boneCount());
    if (m_dataSource) {
        m_boneSpriteList = m_dataSource->rigModel_spritesForAnim(*this, *animation);
        QV_ASSERT(m_boneSpriteList.size() == boneCount, "rig data source gave %zu nodes for %zu bones",
            m_boneSpriteList.size(), boneCount);
        // The span covers just this animation's keys, not the spare entries behind them.
        m_dataSource->rigModel_updateAnimBoneKeyInfo_forAnim(
            *this, std::span(m_animBoneKeyInfo.data(), animation->boneGfxKeyCount()), *animation);
    } else {
        // Null entries keep the list as long as the bone array; posing skips them.
        m_boneSpriteList.assign(boneCount, nullptr);
    }
    m_hasBoneSpriteList = true;

    LGNode& composite = compositeModel();
    const float z = vertexZ();
    for (size_t i = 0; i < boneCount && i < m_boneSpriteList.size(); ++i) {
        const Ref<CCNode>& node = m_boneSpriteList[i];
        if (!node)
            continue;
        // The node's tag doubles as its z order, so a node tagged 7 is drawn at z 7 within the
        // composite.
        composite.addChild_z_tag(node, node->tag(), node->tag());
        node->setVertexZ(z);
    }
    if (m_delegate)
        m_delegate->rigModel_didUpdateBounds(*this, boundingBox());
}

void LGRigModel::reloadAppearance()
{
    resetCompositeSpriteChildren();
    if (m_currentAnim)
        loadSpritesForAnim(m_currentAnim);
}

const LGRigAnimBoneKeyInfoTag* LGRigModel::keyInfoForIndex(uint8_t index) const
{
    // The set reader keeps key indexes inside the animation's key table; a rig posed
    // by another animation than the loaded one must still not reach past the array.
    if (index == kLGRigNoGfxKey || !m_currentAnim || index >= m_currentAnim->boneGfxKeyCount()
        || index >= m_animBoneKeyInfo.size())
        return nullptr;
    return &m_animBoneKeyInfo[index];
}

void LGRigModel::poseNode(CCNode& node, const LGRigBoneTag& bone, const LGRigAnimBoneKeyInfoTag* info) const
{
    // Scales a copy, so the stored bone stays in the animation's own units. With a factor of 0.5,
    // position (40, 10) becomes (20, 5); the bone's scale, skew and rotation are unchanged.
    LGRigBoneTag scaled = bone;
    scaled.position = CGPoint { bone.position.x * m_scaleFactor, bone.position.y * m_scaleFactor };
    LGRigNodeSetFromBone_info(node, scaled, info);
}

void LGRigModel::updateAllSpritesFromBones()
{
    for (int32_t i = 0; i < m_rig.boneCount && size_t(i) < m_boneSpriteList.size(); ++i) {
        // Passes the key info for every node, as freshly loaded nodes have no earlier graphics to
        // keep.
        if (const Ref<CCNode>& node = m_boneSpriteList[size_t(i)])
            poseNode(*node, m_rig.bones[i], keyInfoForIndex(m_rig.bones[i].gfxKeyIndex));
    }
}

void LGRigModel::updateBones_count(const LGRigBoneTag* bones, int32_t count)
{
    for (int32_t n = 0; n < count; ++n) {
        const LGRigBoneTag& bone = bones[n];
        const int32_t id = bone.boneId;
        QV_ASSERT(id >= 0, "Bone ID < 0 (%d)", id);
        QV_ASSERT(id < m_rig.boneCount, "Bone ID out of range (%d), max: %d", id, m_rig.boneCount);
        LGRigBoneTag& held = m_rig.bones[id];
        QV_ASSERT(held.boneId == id, "Bone ID Mismatch: %d != %d", int(held.boneId), id);
        // Compared before the stored bone is overwritten, or the change would be lost. Going from
        // key 3 to key 5 passes the info of key 5; staying on 3 passes null and avoids setting the
        // frame again.
        const bool graphicsChanged = held.gfxKeyIndex != bone.gfxKeyIndex;
        held = bone;
        if (size_t(id) >= m_boneSpriteList.size() || !m_boneSpriteList[size_t(id)])
            continue;
        poseNode(*m_boneSpriteList[size_t(id)], bone, graphicsChanged ? keyInfoForIndex(bone.gfxKeyIndex) : nullptr);
    }
}

CGRect LGRigModel::boundingBoxInPixels()
{
    const CGSize size = contentSizeInPixels();
    const CGPoint anchor = m_currentAnim ? m_currentAnim->anchor() : CGPoint { 0, 0 };
    // The anchor shifts the rectangle in the model's own space before the transform. A 100 by 200
    // content size with anchor (0.5, 0.5) starts at (-50, -100).
    const CGRect rect { CGPoint { -anchor.x * size.width, -anchor.y * size.height }, size };
    return CGRectApplyAffineTransform(rect, nodeToParentTransform());
}

CGRect LGRigModel::boundingBox()
{
    CGRect rect = boundingBoxInPixels();
    // Converts pixels to points: at a factor of 2, a width of 100 pixels becomes 50.
    const float factor = CC_CONTENT_SCALE_FACTOR();
    if (factor == 1)
        return rect;
    return { { rect.origin.x / factor, rect.origin.y / factor },
        { rect.size.width / factor, rect.size.height / factor } };
}

void LGRigModel::setVertexZ(float z)
{
    LGNode::setVertexZ(z);
    for (const Ref<CCNode>& node : m_boneSpriteList) {
        if (!node)
            continue;
        node->setVertexZ(z);
        // Reaches the direct children of each bone node but goes no deeper. Nodes loaded later
        // take the model's depth in loadSpritesForAnim().
        if (CCArray* children = node->children())
            for (platform::Object* child : *children)
                static_cast<CCNode*>(child)->setVertexZ(z);
    }
}
