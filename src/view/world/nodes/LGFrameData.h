#pragma once

// What the world's art says about a sprite frame beyond its place in a texture:
// the anchor a sprite showing it takes, its nominal size, named attach points,
// the drawing shape, the hit-test outline and drawing switches. The shared
// cache maps frame keys to it; the loader fills it from the frame data file and
// the data reset empties it.

#include "view/world/nodes/LGShape.h"
#include "view/world/render/LGDrawingInfo.h"

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string>
#include <unordered_map>
#include <vector>

class LGAttachPoint : public platform::Object {
public:
    void initWithName_offset(const std::string& name, CGPoint offset);
    const std::string& name() const { return m_name; }
    // As given in the file: a fraction of the parent node's content size.
    CGPoint offset() const { return m_offset; }

private:
    std::string m_name;
    CGPoint m_offset;
};

class LGFrameData : public platform::Object {
public:
    void initWithKey_anchor_shape_outline_bounds_attachPoints(const std::string& key, CGPoint anchor,
        const Ref<LGShape>& shape, const Ref<LGShape>& outline, CGSize bounds,
        std::vector<Ref<LGAttachPoint>> attachPoints);

    const std::string& key() const { return m_key; }
    CGPoint anchor() const { return m_anchor; }
    // Shared with every sprite of the key: rescale a copy, never this one.
    LGShape* shape() const { return m_shape.get(); }
    LGShape* outline() const { return m_outline.get(); }
    CGSize bounds() const { return m_bounds; }
    // Null (LGDrawingInfoIsNull) when the file gives none.
    const LGDrawingInfo& drawingInfo() const { return m_drawingInfo; }
    void setDrawingInfo(const LGDrawingInfo& info) { m_drawingInfo = info; }
    const std::vector<Ref<LGAttachPoint>>& attachPoints() const { return m_attachPoints; }
    // The first attach point of that name, or none.
    LGAttachPoint* attachPointWithName(const std::string& name) const;

private:
    std::string m_key;
    CGPoint m_anchor;
    Ref<LGShape> m_shape;
    Ref<LGShape> m_outline;
    CGSize m_bounds;
    LGDrawingInfo m_drawingInfo;
    std::vector<Ref<LGAttachPoint>> m_attachPoints;
};

class LGFrameDataCache : public platform::Object {
public:
    static Ref<LGFrameDataCache> sharedCache();
    // The data reset and tests start from an empty cache.
    static void resetSharedCache();

    LGFrameData* frameDataForKey(const std::string& key) const;
    void setFrameData_forKey(const Ref<LGFrameData>& data, const std::string& key);
    void purgeData();
    // The frame data file's top-level array; a later object of the same name wins.
    // Objects that are not usable frame data (no name, bad values) are skipped with a
    // log line; returns how many were stored.
    uint32_t addFramesFromFrameInfoArray(const platform::Value& array);
    size_t count() const { return m_frames.size(); }

private:
    std::unordered_map<std::string, Ref<LGFrameData>> m_frames;
};
