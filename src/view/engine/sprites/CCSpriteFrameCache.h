#pragma once

// The process-wide dictionary of sprite frames by name, filled from frame property
// lists (XML or binary; layout versions "format" 0 to 3) or one frame at a time.
//
// Frame names come from content. A name that is neither a frame nor an alias falls
// back to the frame "MissingFrame" when there is one, with a log line either way, so a
// missing picture shows a visible placeholder (or nothing), never a crash.

#include "platform/foundation/Value.h"
#include "view/engine/sprites/CCSpriteFrame.h"

#include <map>
#include <string>

inline constexpr const char* kCCMissingSpriteFrameName = "MissingFrame";

class CCSpriteFrameCache : public platform::Object {
public:
    // The shared cache (made on first use; a second one while it exists is a programming error)
    CCSpriteFrameCache();
    ~CCSpriteFrameCache() override;
    static Ref<CCSpriteFrameCache> sharedSpriteFrameCache();
    static void setSharedSpriteFrameCache(const Ref<CCSpriteFrameCache>& cache);
    static void purgeSharedSpriteFrameCache();
    std::string description() const override;

    // Adding. A list of an unknown format adds nothing (logged); so does a list or
    // texture that cannot be read.
    bool addSpriteFramesWithDictionary_texture(const platform::Value& dictionary, const Ref<CCTexture2D>& texture);
    void addSpriteFramesWithFile_texture(const std::string& plist, const Ref<CCTexture2D>& texture);
    void addSpriteFramesWithFile_textureFile(const std::string& plist, const std::string& textureFileName);
    // The texture is the list's "textureFileName" beside it, else the list's name with ".png".
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFrame_name(const Ref<CCSpriteFrame>& frame, const std::string& name);

    // Lookup: the frame, else the frame the name is an alias of, else "MissingFrame"
    // (logged), else none.
    Ref<CCSpriteFrame> spriteFrameByName(const std::string& name) const;
    // Without the fallback and without a log line (for callers that only ask).
    Ref<CCSpriteFrame> existingSpriteFrameByName(const std::string& name) const;
    size_t count() const { return m_spriteFrames.size(); }

    // Removing (aliases stay unless said otherwise)
    void removeSpriteFrames();
    // Frames that only the cache holds.
    void removeUnusedSpriteFrames();
    // An alias removes the frame it names and itself.
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromDictionary(const platform::Value& dictionary);
    void removeSpriteFramesFromTexture(const CCTexture2D* texture);

    // One frame entry of a property list of layout `format` (0 to 3), over the texture.
    static Ref<CCSpriteFrame> spriteFrameWithDictionary_format_texture(
        const platform::Value& frame, uint32_t format, const Ref<CCTexture2D>& texture);
    // The list's layout: "metadata"'s "format", 0 without metadata; above 3 (or
    // negative) for a layout this reader does not know.
    static uint32_t formatOfDictionary(const platform::Value& dictionary);

    // A property list by resource name (resolved in the bundle); an empty dictionary
    // when it cannot be read (logged).
    static platform::Value dictionaryWithContentsOfResource(const std::string& plist);

private:
    std::map<std::string, Ref<CCSpriteFrame>> m_spriteFrames;
    std::map<std::string, std::string> m_spriteFramesAliases;
};
