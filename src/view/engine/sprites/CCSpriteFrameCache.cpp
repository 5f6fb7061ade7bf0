/*
 * Keeps sprite frames in a map by name, with a second map from alias to frame name, and owns the
 * shared instance. Loading turns a property list into a dictionary, checks its layout number, then
 * converts each entry to pixel geometry and stores a frame over the given texture. Lookup tries
 * frames first, then follows one alias step, and only the public drawing lookup adds the fallback
 * and the log line. Most removals touch the frame map alone, so an alias may outlive its frame and
 * then simply finds nothing until a frame of that name is added again.
 */
#include "view/engine/sprites/CCSpriteFrameCache.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SharedSlot.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct SharedSpriteFrameCache {
    Ref<CCSpriteFrameCache> cache;
    // Whether a shared cache exists (the second-instance check runs while it is being made).
    bool exists = false;
};

// The slot is a function-local static, so it is built on the first call and does not depend on the
// order in which static objects of other source files are initialised.
SharedSpriteFrameCache& sharedSpriteFrameCacheSlot()
{
    static platform::SharedSlot<SharedSpriteFrameCache> slot;
    return slot.value();
}

struct FrameGeometry {
    CGRect rect;
    bool rotated = false;
    CGPoint offset;
    CGSize originalSize;
};

// Reads the geometry keys of one entry, which differ by layout. The caller is expected to have
// refused numbers above 3, since everything but 0, 1 and 2 is read as layout 3 here.
FrameGeometry frameGeometryOfFormat(const platform::Value& frame, uint32_t format)
{
    FrameGeometry g;
    switch (format) {
    case 0:
        g.rect = CGRectMake(frame["x"].floatValue(), frame["y"].floatValue(), frame["width"].floatValue(),
            frame["height"].floatValue());
        g.offset = CGPointMake(frame["offsetX"].floatValue(), frame["offsetY"].floatValue());
        // A negative original size is taken by magnitude, so an originalWidth of -64 gives 64.
        g.originalSize = CGSizeMake(
            float(std::abs(frame["originalWidth"].intValue())), float(std::abs(frame["originalHeight"].intValue())));
        break;
    case 1:
    case 2:
        g.rect = CGRectFromString(frame["frame"].stringValue());
        // Layouts 1 and 2 share their keys, but a "rotated" entry counts only in layout 2; in
        // layout 1 the frame is always unrotated.
        g.rotated = format == 2 && frame["rotated"].boolValue();
        g.offset = CGPointFromString(frame["offset"].stringValue());
        g.originalSize = CGSizeFromString(frame["sourceSize"].stringValue());
        break;
    default: {
        CGSize size = CGSizeFromString(frame["spriteSize"].stringValue());
        CGRect textureRect = CGRectFromString(frame["textureRect"].stringValue());
        // Only the origin of textureRect is used; the size comes from spriteSize. A textureRect at
        // (10,20) with a spriteSize of 30x40 gives the rectangle (10,20,30,40).
        g.rect = CGRectMake(textureRect.origin.x, textureRect.origin.y, size.width, size.height);
        g.rotated = frame["textureRotated"].boolValue();
        g.offset = CGPointFromString(frame["spriteOffset"].stringValue());
        g.originalSize = CGSizeFromString(frame["spriteSourceSize"].stringValue());
        break;
    }
    }
    return g;
}

// Keeps the trailing slash so that a file name can be appended directly: "ui/icons.plist" gives
// "ui/", and a path without a slash gives an empty string.
std::string frameCacheFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

// The shared cache

CCSpriteFrameCache::CCSpriteFrameCache()
{
    // The flag is raised only after the first instance has been constructed, so that one passes
    // and a later one trips the assertion while a shared cache is set.
    QV_ASSERT(!sharedSpriteFrameCacheSlot().exists, "Attempted to allocate a second instance of a singleton.");
}

CCSpriteFrameCache::~CCSpriteFrameCache() = default;

Ref<CCSpriteFrameCache> CCSpriteFrameCache::sharedSpriteFrameCache()
{
    if (!sharedSpriteFrameCacheSlot().cache) {
        sharedSpriteFrameCacheSlot().cache = makeRef<CCSpriteFrameCache>();
        sharedSpriteFrameCacheSlot().exists = true;
    }
    return sharedSpriteFrameCacheSlot().cache;
}

void CCSpriteFrameCache::setSharedSpriteFrameCache(const Ref<CCSpriteFrameCache>& cache)
{
    if (cache == sharedSpriteFrameCacheSlot().cache)
        return;
    // The old cache is held until the function returns, so it is released only after the slot and
    // its flag agree on the new state. Passing null leaves no shared cache, and the next request
    // makes one.
    Ref<CCSpriteFrameCache> old = std::exchange(sharedSpriteFrameCacheSlot().cache, cache);
    sharedSpriteFrameCacheSlot().exists = bool(sharedSpriteFrameCacheSlot().cache);
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache()
{
    // As in the setter, the local reference delays the release until the slot already reads as
    // empty.
    Ref<CCSpriteFrameCache> old = std::move(sharedSpriteFrameCacheSlot().cache);
    sharedSpriteFrameCacheSlot().cache = nullptr;
    sharedSpriteFrameCacheSlot().exists = false;
}

std::string CCSpriteFrameCache::description() const
{
    return platform::stringWithFormat("<%@ = %08X | num of sprite frames =  %i>", ccClassName(*this), uintptr_t(this),
        int32_t(m_spriteFrames.size()));
}

// Reading property lists

platform::Value CCSpriteFrameCache::dictionaryWithContentsOfResource(const std::string& plist)
{
    std::string path = CCFileUtils::fullPathFromRelativePath(plist);
    if (path.empty()) {
        LLOG_ERROR(LogGroup::Sprites, "property list %@ refused: not a resource name", plist);
        return platform::Value::dictionary();
    }
    platform::Expected<platform::Value> value = platform::readPropertyListFile(path);
    if (!value || !value->isDictionary()) {
        // The error is read only when there is no value; a list that parses but has another root
        // type gets its own text.
        LLOG_ERROR(LogGroup::Sprites, "property list %@ could not be read: %@", plist,
            value ? std::string("not a dictionary") : value.error().localizedDescription());
        return platform::Value::dictionary();
    }
    return *value;
}

// Adding

bool CCSpriteFrameCache::addSpriteFramesWithDictionary_texture(
    const platform::Value& dictionary, const Ref<CCTexture2D>& texture)
{
    const platform::Value& frames = dictionary["frames"];
    uint32_t format = formatOfDictionary(dictionary);
    // Checked before the loop, so a refused list leaves both maps untouched.
    if (format > 3) {
        LLOG_ERROR(LogGroup::Sprites,
            "engine: WARNING: format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:texture:");
        return false;
    }
    for (const platform::Value::Entry& entry : frames.dictionaryEntries()) {
        const platform::Value& frame = entry.value;
        if (format == 3) {
            for (const platform::Value& alias : frame["aliases"].arrayItems()) {
                // Aliases that are not strings are skipped. An alias already known is pointed at
                // the current entry, so the last list loaded wins.
                if (alias.isString())
                    m_spriteFramesAliases[alias.stringValue()] = entry.key;
            }
        }
        // A frame already stored under this name is replaced in the map; whoever still holds the
        // old one keeps it unchanged.
        m_spriteFrames[std::string(entry.key)] = spriteFrameWithDictionary_format_texture(frame, format, texture);
    }
    return true;
}

uint32_t CCSpriteFrameCache::formatOfDictionary(const platform::Value& dictionary)
{
    const platform::Value& metadata = dictionary["metadata"];
    // Read as unsigned, so a negative format is refused too.
    return metadata.isDictionary() ? uint32_t(metadata["format"].intValue()) : 0;
}

Ref<CCSpriteFrame> CCSpriteFrameCache::spriteFrameWithDictionary_format_texture(
    const platform::Value& frame, uint32_t format, const Ref<CCTexture2D>& texture)
{
    FrameGeometry g = frameGeometryOfFormat(frame, format);
    return CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
        texture, g.rect, g.rotated, g.offset, g.originalSize);
}

void CCSpriteFrameCache::addSpriteFramesWithFile_texture(const std::string& plist, const Ref<CCTexture2D>& texture)
{
    addSpriteFramesWithDictionary_texture(dictionaryWithContentsOfResource(plist), texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile_textureFile(
    const std::string& plist, const std::string& textureFileName)
{
    QV_ASSERT(!textureFileName.empty(), "Invalid texture file name");
    // The texture is loaded before the list is read, so a failed image ends the call with nothing
    // added.
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(textureFileName);
    if (!texture) {
        LLOG_ERROR(LogGroup::Sprites, "texture %@ of %@ could not be loaded", textureFileName, plist);
        return;
    }
    addSpriteFramesWithFile_texture(plist, texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    platform::Value dictionary = dictionaryWithContentsOfResource(plist);
    std::string texturePath;
    const platform::Value& name = dictionary["metadata"]["textureFileName"];
    if (name.isString() && !name.stringValue().empty()) {
        texturePath = frameCacheFolderOf(plist) + name.stringValue();
    } else {
        size_t dot = plist.rfind('.');
        size_t slash = plist.rfind('/');
        // A dot counts as an extension only after the last slash: "ui/icons.plist" gives
        // "ui/icons.png", while "set.1/icons" keeps its folder and gives "set.1/icons.png".
        bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        texturePath = (hasExtension ? plist.substr(0, dot) : plist) + ".png";
    }
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage(texturePath);
    if (!texture) {
        LLOG_ERROR(LogGroup::Sprites, "texture %@ of %@ could not be loaded", texturePath, plist);
        return;
    }
    addSpriteFramesWithDictionary_texture(dictionary, texture);
}

void CCSpriteFrameCache::addSpriteFrame_name(const Ref<CCSpriteFrame>& frame, const std::string& name)
{
    // The removal passes below dereference every stored frame without a check, so null must never
    // enter the map.
    QV_ASSERT(frame, "CCSpriteFrameCache: frame must be non-nil");
    m_spriteFrames[name] = frame;
}

// Lookup

Ref<CCSpriteFrame> CCSpriteFrameCache::existingSpriteFrameByName(const std::string& name) const
{
    // A frame's own name takes precedence over an alias spelled the same.
    if (auto found = m_spriteFrames.find(name); found != m_spriteFrames.end())
        return found->second;
    if (auto alias = m_spriteFramesAliases.find(name); alias != m_spriteFramesAliases.end()) {
        // The alias is resolved through the map at each lookup, so it follows a replaced frame and
        // yields none once its frame has been removed.
        if (auto found = m_spriteFrames.find(alias->second); found != m_spriteFrames.end())
            return found->second;
    }
    return {};
}

Ref<CCSpriteFrame> CCSpriteFrameCache::spriteFrameByName(const std::string& name) const
{
    if (Ref<CCSpriteFrame> frame = existingSpriteFrameByName(name))
        return frame;
    Ref<CCSpriteFrame> fallback = existingSpriteFrameByName(kCCMissingSpriteFrameName);
    LLOG_ERROR(
        LogGroup::Sprites, "sprite frame %@ not found; %@", name, fallback ? "showing MissingFrame" : "nothing shown");
    return fallback;
}

// Removing

void CCSpriteFrameCache::removeSpriteFrames()
{
    m_spriteFrames.clear();
    m_spriteFramesAliases.clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames()
{
    // A count of 1 means the map's own reference is the last one; a frame also held by a sprite
    // has at least 2 and stays.
    std::erase_if(m_spriteFrames, [](const auto& entry) { return entry.second->retainCount() == 1; });
}

void CCSpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    if (auto alias = m_spriteFramesAliases.find(name); alias != m_spriteFramesAliases.end()) {
        // The frame goes first because its name is stored in the alias entry erased next. Other
        // aliases of that frame stay behind.
        m_spriteFrames.erase(alias->second);
        m_spriteFramesAliases.erase(alias);
        return;
    }
    m_spriteFrames.erase(name);
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    // The cache doesn't record which list a frame came from, so the list is read again for its
    // names. If it can't be read, the dictionary is empty and nothing is removed.
    removeSpriteFramesFromDictionary(dictionaryWithContentsOfResource(plist));
}

void CCSpriteFrameCache::removeSpriteFramesFromDictionary(const platform::Value& dictionary)
{
    // Matches by name alone, so a frame of the same name added from elsewhere is removed too.
    for (const platform::Value::Entry& entry : dictionary["frames"].dictionaryEntries())
        m_spriteFrames.erase(std::string(entry.key));
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(const CCTexture2D* texture)
{
    // Compares texture identity, not content; passing null removes the frames that have no
    // texture.
    std::erase_if(m_spriteFrames, [texture](const auto& entry) { return entry.second->texture() == texture; });
}
