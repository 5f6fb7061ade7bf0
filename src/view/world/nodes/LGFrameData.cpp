/*
 * Turns the parsed frame data array into LGFrameData objects and keeps them by name in one shared
 * map. Number and flag helpers replace an unusable field with a default, so a bad field costs that
 * field while an unusable name costs the whole entry. The loader builds each object in two steps,
 * the initializer and then the optional drawing switches, before storing it. One mutex guards the
 * slot that holds the shared cache; the map methods themselves take no lock.
 */
#include "view/world/nodes/LGFrameData.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"

#include <cmath>
#include <mutex>

namespace {

// A finite number from the file, else `fallback` (missing keys read as 0).
float frameDataNumber(const platform::Value& value, float fallback = 0)
{
    if (!value.isNumber())
        return fallback;
    double d = value.doubleValue();
    return std::isfinite(d) ? float(d) : fallback;
}

// Reads a switch from bit 0 of the truncated number: 1, 3 and 1.9 give true, 2 and 0.5 give false.
bool frameDataLowestBit(const platform::Value& value)
{
    if (!value.isNumber())
        return false;
    double d = value.doubleValue();
    // The range test keeps the cast below defined: NaN, infinity or a value beyond int64_t has no
    // valid conversion. Under 9.0e15 a double also still holds whole numbers exactly, so bit 0 is
    // real.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
        return false;
    return (int64_t(d) & 1) != 0;
}

std::mutex& frameDataCacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

Ref<LGFrameDataCache>& frameDataCacheSlot()
{
    static platform::SharedSlot<Ref<LGFrameDataCache>> slot;
    return slot.value();
}

} // namespace

void LGAttachPoint::initWithName_offset(const std::string& name, CGPoint offset)
{
    m_name = name;
    m_offset = offset;
}

void LGFrameData::initWithKey_anchor_shape_outline_bounds_attachPoints(const std::string& key, CGPoint anchor,
    const Ref<LGShape>& shape, const Ref<LGShape>& outline, CGSize bounds, std::vector<Ref<LGAttachPoint>> attachPoints)
{
    m_key = key;
    m_anchor = anchor;
    m_shape = shape;
    m_outline = outline;
    m_bounds = bounds;
    m_attachPoints = std::move(attachPoints);
    // Puts back the empty drawing info, so setDrawingInfo has to come after this call.
    m_drawingInfo = {};
}

LGAttachPoint* LGFrameData::attachPointWithName(const std::string& name) const
{
    for (const Ref<LGAttachPoint>& point : m_attachPoints) {
        if (point->name() == name)
            return point.get();
    }
    return nullptr;
}

// Creates the cache on first use, under the lock so that two threads cannot each make one. The
// returned Ref keeps that cache alive through a reset, but the next call after the reset gives a
// new, different one.
Ref<LGFrameDataCache> LGFrameDataCache::sharedCache()
{
    std::lock_guard lock(frameDataCacheMutex());
    Ref<LGFrameDataCache>& shared = frameDataCacheSlot();
    if (!shared)
        shared = makeRef<LGFrameDataCache>();
    return shared;
}

void LGFrameDataCache::resetSharedCache()
{
    std::lock_guard lock(frameDataCacheMutex());
    frameDataCacheSlot() = nullptr;
}

// The pointer is borrowed: replacing or erasing the key, or a purge, can drop the last reference
// behind it.
LGFrameData* LGFrameDataCache::frameDataForKey(const std::string& key) const
{
    auto found = m_frames.find(key);
    return found == m_frames.end() ? nullptr : found->second.get();
}

void LGFrameDataCache::setFrameData_forKey(const Ref<LGFrameData>& data, const std::string& key)
{
    if (data)
        m_frames[key] = data;
    else
        m_frames.erase(key);
}

void LGFrameDataCache::purgeData()
{
    m_frames.clear();
}

// The result counts stores, not distinct names: two entries called `a` return 2 but leave one key.
uint32_t LGFrameDataCache::addFramesFromFrameInfoArray(const platform::Value& array)
{
    if (!array.isArray()) {
        LLOG_ERROR(LogGroup::LGameWorld, "frame data refused: the top level is not an array");
        return 0;
    }
    uint32_t stored = 0;
    for (const platform::Value& info : array.arrayItems()) {
        const platform::Value& name = info["name"];
        if (!info.isDictionary() || !name.isString() || name.stringValue().empty()) {
            LLOG_ERROR(LogGroup::LGameWorld, "frame data entry without a name skipped");
            continue;
        }
        const std::string& key = name.stringValue();
        CGPoint anchor { frameDataNumber(info["anchorX"]), frameDataNumber(info["anchorY"]) };
        CGSize bounds { frameDataNumber(info["width"]), frameDataNumber(info["height"]) };

        std::vector<Ref<LGAttachPoint>> points;
        if (const platform::Value& given = info["attachPoints"]; given.isArray()) {
            for (const platform::Value& point : given.arrayItems()) {
                // Dropped without a log line, unlike a nameless frame.
                if (!point["name"].isString())
                    continue;
                auto attach = makeRef<LGAttachPoint>();
                attach->initWithName_offset(
                    point["name"].stringValue(), { frameDataNumber(point["x"]), frameDataNumber(point["y"]) });
                points.push_back(std::move(attach));
            }
        }

        // A shape or outline of a frame without a size cannot be scaled to it: the shape
        // reader refuses it (logged) and the frame keeps no shape.
        CGRect box = CGRectMake(0, 0, bounds.width, bounds.height);
        Ref<LGShape> shape = LGShape::shapeWithDictionary_rect(info["shape"], box);
        Ref<LGShape> outline = LGShape::shapeWithDictionary_rect_scale(info["outline"], box, 1.0f);

        auto data = makeRef<LGFrameData>();
        data->initWithKey_anchor_shape_outline_bounds_attachPoints(key, anchor, shape, outline, bounds, points);
        if (const platform::Value& drawing = info["drawing"]; drawing.isDictionary()) {
            LGDrawingInfo drawingInfo;
            drawingInfo.opaque = frameDataLowestBit(drawing["opaque"]);
            drawingInfo.alphaTest = frameDataLowestBit(drawing["alpha"]);
            drawingInfo.depthTest = frameDataLowestBit(drawing["depth"]);
            if (drawing["shaderKey"].isString())
                drawingInfo.shaderKey = drawing["shaderKey"].stringValue();
            data->setDrawingInfo(drawingInfo);
        }
        setFrameData_forKey(data, key);
        ++stored;
    }
    return stored;
}
