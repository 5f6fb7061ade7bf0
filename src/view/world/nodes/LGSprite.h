#pragma once

// The world sprite: a polygon sprite made from a node key (a sprite frame name)
// that takes its anchor, shape and drawing switches from the frame data, carries
// a drawing tag selecting its drawing preset, and can change texture while its
// batch pool draws it.

#include "view/world/nodes/LGPolygonSprite.h"

#include <string>

class LGSprite : public LGPolygonSprite, public LGNodeProtocol {
public:
    LGSprite();
    CCNode& worldNode() override { return *this; }

    // Creation
    void initWithTexture_shape_rotated(const Ref<CCTexture2D>& texture, const Ref<LGShape>& shape, bool rotated);
    // False when no frame of that name exists.
    bool initWithSpriteFrameName(const std::string& name);
    static Ref<LGSprite> spriteWithSpriteFrameName(const std::string& name);
    // A missing frame is logged and the sprite is still made (showing nothing).
    static Ref<LGSprite> spriteWithNodeKey(const std::string& key);
    static Ref<CCSpriteFrame> spriteFrameForNodeKey(const std::string& key);
    static bool validateNodeKey(const std::string& key);
    std::string description() const override;

    // Node key, name and drawing
    const std::string& nodeKey() const { return m_nodeKey; }
    void setNodeKey(const std::string& key);
    const std::string& nodeName() const { return m_nodeName; }
    void setNodeName(const std::string& name) { m_nodeName = name; }
    uint32_t drawingTag() const { return m_drawingTag; }
    void setDrawingTag(uint32_t tag);
    const LGDrawingInfo& drawingInfo() const override { return m_drawingInfo; }
    void setDrawingInfo(const LGDrawingInfo& info) { m_drawingInfo = info; }
    uint32_t textureId() const { return m_textureId; }

    // Frames
    void setDisplayFrame(CCSpriteFrame& frame) override;
    CCSpriteFrame* spriteFrame() const { return m_spriteFrame.get(); }
    void setSpriteFrame(const Ref<CCSpriteFrame>& frame) { m_spriteFrame = frame; }
    bool isFrameDisplayed(const CCSpriteFrame* frame) const override;
    Ref<CCSpriteFrame> displayedFrame() const override;

    // Inside a pool the pool moves the sprite to the new texture's atlas.
    void setTexture(const Ref<CCTexture2D>& texture) override;

private:
    std::string m_nodeName;
    std::string m_nodeKey;
    uint32_t m_drawingTag = kLGDrawingTagDefault;
    LGDrawingInfo m_drawingInfo;
    uint32_t m_textureId = 0;
    mutable Ref<CCSpriteFrame> m_spriteFrame;
};
