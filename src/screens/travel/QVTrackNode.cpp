/*
 * Assembles one row's scenery and places the train on it. installedState drops the old train,
 * brings the background up to date, then connects a new train to the parallax node and to the
 * row's state, in that order. The parallax node is the link between the two halves: this code
 * fills it with the scenery strips and the train scrolls it. Scenery textures come from the shared
 * texture cache under their file path, so rows with the same look share them.
 */
#include "screens/travel/QVTrackNode.h"

#include "base/core/LLogMacro.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/QVCourierMissionDefaultDef.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "platform/graphics/Image.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/textures/LTSpriteFrame.h"

#include <algorithm>

// QVTrackBackgroundConfig

bool QVTrackBackgroundConfig::isEqual(const QVTrackBackgroundConfig& other) const
{
    // Two missing names count as different, so a configuration that lacks any of the five is
    // rebuilt whenever it arrives as a new object, even with identical contents. The same object
    // again is caught earlier, by the pointer check in setBackgroundConfig.
    auto same
        = [](const std::optional<std::string>& a, const std::optional<std::string>& b) { return a && b && *a == *b; };
    return same(backgroundSpriteName, other.backgroundSpriteName)
        && same(endCapFrontSpriteName, other.endCapFrontSpriteName)
        && same(endCapBackSpriteName, other.endCapBackSpriteName) && same(hillsTexture, other.hillsTexture)
        && same(tracksTexture, other.tracksTexture);
}

namespace {

// A scenery tile from its file (a cached resource, outside the bundle), cached by path.
Ref<CCTexture2D> sceneryTexture(const std::string& file)
{
    // A hit skips both the file read and the decoding. A failure stores nothing in the cache, so
    // the next background build tries the file again.
    Ref<CCTextureCache> cache = CCTextureCache::sharedTextureCache();
    if (Ref<CCTexture2D> known = cache->textureForKey(file))
        return known;
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(file, platform::kMaxContentFileBytes);
    if (!bytes) {
        LLOG_ERROR(LogGroup::Trains, "The scenery tile %@ cannot be read: %@", file, bytes.error());
        return nullptr;
    }
    platform::Expected<Ref<platform::Image>> image = platform::Image::decode(*bytes, CC_CONTENT_SCALE_FACTOR());
    if (!image) {
        LLOG_ERROR(LogGroup::Trains, "The scenery tile %@ is no image: %@", file, image.error());
        return nullptr;
    }
    return cache->addCGImage_forKey(image->get(), file);
}

} // namespace

// QVTrackNode

Ref<CCSprite> QVTrackNode::spriteFromAssetName(const std::string& name)
{
    // A sprite frame wins over an asset image of the same name.
    if (LTSpriteFrame::spriteFrameExists(name))
        return CCSprite::spriteWithSpriteFrame(LGSprite::spriteFrameForNodeKey(name));
    Ref<platform::Image> image = UIImage::assetImageNamed(name);
    if (!image)
        return nullptr;
    // The prefix keeps this key apart from the plain file paths that sceneryTexture uses as keys.
    return CCSprite::spriteWithCGImage_key(image.get(), "asset:" + name);
}

// Call this before the first background is built: addEndCaps places the right-hand cap from the
// content size set here.
void QVTrackNode::doOneTimeInit()
{
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    m_tunnelEndCaps.clear();
    setPosition(CGPoint { 0, 0 });
    setContentSize(CGSize { kWidth, kHeight });
}

// A null state leaves the row without a train but keeps its background.
void QVTrackNode::installedState(QVTrackNodeState* state)
{
    purgeTrainNode();
    if (!state)
        return;
    // Comes before the train is made, so that the parallax node handed over below is the one
    // belonging to this background.
    setBackgroundConfig(state->engineNodeBackgroundConfig());
    m_trainNode = QVTrainNode::node();
    m_trainNode->setParallaxNode(m_parallaxNode.get());
    // Comes after setParallaxNode, because setting the delegate refreshes the train at once and
    // that may already start the scenery scrolling.
    m_trainNode->setTrainNodeDelegate(state);
    addChild_z(m_trainNode, kTrainZ);
}

void QVTrackNode::purgeTrainNode()
{
    if (!m_trainNode)
        return;
    m_trainNode->stopAllActions();
    m_trainNode->removeFromParentAndCleanup(true);
    m_trainNode = nullptr;
}

void QVTrackNode::notifyTrainBoosted()
{
    if (m_trainNode)
        m_trainNode->wasBoosted();
}

void QVTrackNode::endedScrolling()
{
    if (m_trainNode)
        m_trainNode->refreshTrain();
}

void QVTrackNode::setBackgroundConfig(const Ref<QVTrackBackgroundConfig>& config)
{
    if (config == m_backgroundConfig)
        return;
    Ref<QVTrackBackgroundConfig> old = std::move(m_backgroundConfig);
    m_backgroundConfig = config;
    // The new object is kept in both cases, but the nodes stay as they are. After a null
    // configuration there is nothing to compare with, so the next one that is not null is built
    // afresh.
    if (!config || (old && config->isEqual(*old)))
        return;
    ++m_backgroundBuilds;
    if (m_backgroundSprite) {
        m_backgroundSprite->removeFromParentAndCleanup(true);
        m_backgroundSprite = nullptr;
    }
    if (config->backgroundSpriteName) {
        m_backgroundSprite = spriteFromAssetName(*config->backgroundSpriteName);
        if (m_backgroundSprite) {
            // A picture taller or wider than the row (the screen's own background behind a
            // blank row) shows only its bottom-left row-sized part, never the rows above.
            CGRect rect = m_backgroundSprite->textureRect();
            if (!m_backgroundSprite->textureRectRotated() && (rect.size.width > kWidth || rect.size.height > kHeight)) {
                float width = std::min(rect.size.width, kWidth);
                float height = std::min(rect.size.height, kHeight);
                // Texture rectangles count y downwards from the top, so the bottom part starts at
                // the old height minus the new one. A 480 x 320 picture at origin 0 keeps 60
                // points of height starting at y = 260.
                m_backgroundSprite->setTextureRect(
                    CGRectMake(rect.origin.x, rect.origin.y + rect.size.height - height, width, height));
            }
            m_backgroundSprite->setAnchorPoint(CGPoint { 0, 0 });
            addChild_z(m_backgroundSprite, kBackgroundZ);
        }
    }
    // The old caps leave the scene here; the list that holds them is emptied further down, just
    // before the new ones are added.
    for (const Ref<CCSprite>& cap : m_tunnelEndCaps)
        cap->removeFromParentAndCleanup(true);
    if (m_parallaxNode)
        m_parallaxNode->removeFromParentAndCleanup(true);
    m_parallaxNode = CCParallaxNode::node();
    addChild_z_tag(m_parallaxNode, kParallaxZ, kParallaxTag);
    // Matters when the background changes under a train already on the row: the old parallax node
    // has left the scene, so the train must scroll its replacement.
    if (m_trainNode)
        m_trainNode->setParallaxNode(m_parallaxNode.get());

    LDefinitionProxy<QVCourierMissionDefaultDef> missions = QVCourierMissionDefaultDef::getDefault();
    // Without a valid default definition the layers fall back to ratio 1 and offset 0, and the end
    // caps to y = 0.
    const bool tuned = missions.hasValidGameDefinition();
    // Both tiles must be named, or neither layer is laid. Once both are named, a tile that fails
    // to load costs just its own layer.
    if (config->hillsTexture && config->tracksTexture) {
        struct Layer {
            const std::string& file;
            float height;
            int32_t z;
            CGPoint ratio, offset;
        };
        const Layer layers[] = {
            { *config->hillsTexture, 32, 0, CGPoint { tuned ? missions->parallaxMiddleRatio() : 1.0f, 1.0f },
                CGPoint { 0, tuned ? missions->parallaxMiddleOffset() : 0.0f } },
            { *config->tracksTexture, 16, 1, CGPoint { tuned ? missions->parallaxFrontRatio() : 1.0f, 1.0f },
                CGPoint { 0, tuned ? missions->parallaxFrontOffset() : 0.0f } },
        };
        for (const Layer& layer : layers) {
            Ref<CCTexture2D> texture = sceneryTexture(layer.file);
            if (!texture)
                continue;
            // One strip 230,400 points wide over a repeating texture: scrolling never re-tiles.
            texture->setTexParameters({ GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT });
            // The rectangle is 480 times as wide as the row and reaches far past the texture's
            // edge; the repeat mode set above fills it with copies of the tile.
            Ref<CCSprite> strip
                = CCSprite::spriteWithTexture_rect(texture, CGRect { { 0, 0 }, { kSceneryWidth, layer.height } });
            strip->setAnchorPoint(CGPoint { 0, 0 });
            m_parallaxNode->addChild_z_parallaxRatio_positionOffset(strip, layer.z, layer.ratio, layer.offset);
        }
    }
    m_tunnelEndCaps.clear();
    // The back caps lie below the train (20 against 30) and the front caps above it (40), so the
    // train passes between them at the ends of the row.
    if (config->endCapBackSpriteName)
        addEndCaps(*config->endCapBackSpriteName, tuned ? missions->endCapBackY() : 0.0f, kBackCapZ);
    if (config->endCapFrontSpriteName)
        addEndCaps(*config->endCapFrontSpriteName, tuned ? missions->endCapFrontY() : 0.0f, kFrontCapZ);
}

// Adds a mirrored cap on the left and a plain one on the right, or none when the sprite frame does
// not exist.
void QVTrackNode::addEndCaps(const std::string& frameName, float y, int32_t z)
{
    for (bool left : { true, false }) {
        if (!LTSpriteFrame::spriteFrameExists(frameName))
            return;
        Ref<CCSprite> cap = CCSprite::spriteWithSpriteFrame(LGSprite::spriteFrameForNodeKey(frameName));
        cap->setAnchorPoint(CGPoint { 0, 0 });
        const float width = cap->contentSize().width;
        // With the anchor at its left edge, a mirrored sprite extends leftwards from its position.
        // A cap 40 points wide placed at x = 40 therefore covers 0 to 40, while the right one is
        // placed at 440 and covers 440 to 480.
        if (left) {
            // Mirrored, so that it covers the left end.
            cap->setScaleX(-1);
            cap->setPosition(CGPoint { width, y });
        } else {
            cap->setPosition(CGPoint { contentSize().width - width, y });
        }
        addChild_z(cap, z);
        m_tunnelEndCaps.push_back(cap);
    }
}
