#pragma once

// A small animated sprite hung on a world object at an attach point of the
// object's current frame (or one the caller made): it plays a keyframe animation
// looping or once, and is taken down again by name. The object owns its
// attachments; an attachment knows its object weakly.
//
// A one-shot attachment's finish block may remove the attachment (the town's
// objects do, by name): the attachment, its player and its sprite stay alive
// until the block has returned.

#include "view/world/nodes/LGFrameData.h"
#include "view/world/nodes/LGSprite.h"

#include <functional>
#include <string>

class LGAnimationPlayer;
class LGObject;

class LGObjectAttachment : public platform::Object {
public:
    using FinishedBlock = std::function<void(LGObjectAttachment&)>;

    ~LGObjectAttachment() override;

    static Ref<LGObjectAttachment> attachmentWithParent_attachPoint(
        LGObject* parent, const Ref<LGAttachPoint>& attachPoint);
    // Both are required (asserted).
    void initWithParent_attachPoint(LGObject* parent, const Ref<LGAttachPoint>& attachPoint);

    // A looping sprite on `parentNode` (the object's node in the short forms).
    void createAnimatedSprite_parentSprite(const std::string& key, CCNode* parentNode);
    void createAnimatedSprite(const std::string& key);
    // A sprite that plays once; `block` runs with the attachment when it ends, or at
    // once (and no sprite is made) when the parent node is not running.
    void createNonRepeatingAnimatedSprite_parentSprite_animFinishedBlock(
        const std::string& key, CCNode* parentNode, FinishedBlock block);
    void createNonRepeatingAnimatedSprite_animFinishedBlock(const std::string& key, FinishedBlock block);
    void destroySprite();

    LGObject* parent() const;
    LGSprite* sprite() const { return m_sprite.get(); }
    LGAttachPoint* attachPoint() const { return m_attachPoint.get(); }
    const std::string& attachName() const { return m_attachName; }
    LGAnimationPlayer* animPlayer() const { return m_animPlayer.get(); }
    bool isHidden() const { return m_hidden; }
    // Hidden: off its parent node with its actions kept. Shown: back on the object's node.
    void setHidden(bool hidden);

private:
    // The first valid frame's sprite, or none (logged) when the animation is missing.
    Ref<LGSprite> makeSprite(const std::string& key, CGPoint* frameOffset, CGPoint* frameAnchor);
    void placeOn(CCNode& parentNode);

    Weak<LGObject> m_parent;
    Ref<LGSprite> m_sprite;
    Ref<LGAttachPoint> m_attachPoint;
    std::string m_attachName;
    bool m_hidden = false;
    Ref<LGAnimationPlayer> m_animPlayer;
};
