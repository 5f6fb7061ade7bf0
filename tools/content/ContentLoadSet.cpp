#include "ContentLoadSet.h"

#include "ContentTextures.h"
#include "ContentTownArt.h"
#include "ContentUIArt.h"
#include "RigSample.h"

#include "base/core/LZip.h"
#include "platform/foundation/FileUtil.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace content {

namespace {

// The graphics keys of the loco rig, in key-index order; each names the bone identifier
// its graphics definitions dress.
enum LocoKey : uint8_t { kLocoSmoke, kLocoWheel, kLocoBody, kLocoChimney, kLocoFire };
const std::vector<std::string> kLocoKeys = { "smoke", "wheel", "body", "chimney", "fire" };

// Rest poses, back to front, in rig units (the strip draws the rig at 0.3 points a
// unit); the origin is the middle of the rails, the train faces right.
struct LocoBoneLayout {
    const char* gfxKey;
    LocoKey key;
    float x, y;
};
const LocoBoneLayout kLocoBones[] = {
    { "smoke", kLocoSmoke, 40, 80 },
    { "chimney", kLocoChimney, 37, 73 },
    { "body", kLocoBody, 0, 40 },
    { "fire", kLocoFire, -20, 30 },
    { "wheel_b", kLocoWheel, -33, 12 },
    { "wheel_f", kLocoWheel, 33, 12 },
};

RigPose locoRest(size_t bone)
{
    RigPose pose;
    pose.x = kLocoBones[bone].x;
    pose.y = kLocoBones[bone].y;
    pose.gfxKeyIndex = kLocoBones[bone].key;
    return pose;
}

// A track of `count` segments of `length` frames, each pose the rest pose changed by `vary`.
RigTrack locoTrack(size_t bone, uint16_t channels, size_t count, uint8_t length,
    const std::function<void(size_t, RigPose&)>& vary, bool turnsNegative = false)
{
    RigTrack track;
    track.channels = channels;
    for (size_t i = 0; i < count; ++i) {
        RigSegment segment;
        segment.length = length;
        segment.turnsNegative = turnsNegative;
        segment.pose = locoRest(bone);
        vary(i, segment.pose);
        track.segments.push_back(segment);
    }
    return track;
}

// Wheels turning forward (clockwise, so the negative way) a half turn per `frames`
// frames, smoke rising and swelling once per `frames` frames.
RigAnimation locoAnimation(const std::string& name, uint8_t frames, float smokeRise)
{
    RigAnimation animation;
    animation.name = name;
    animation.frameCount = int16_t(frames) * 2;
    animation.secondsPerFrame = 1.0f / 15;
    animation.anchorX = 0.5f;
    animation.anchorY = 0.0f;
    animation.width = 133;
    animation.height = 100;
    animation.gfxKeys = kLocoKeys;
    for (size_t b = 0; b < std::size(kLocoBones); ++b) {
        RigBone bone;
        bone.gfxKey = kLocoBones[b].gfxKey;
        bone.rest = locoRest(b);
        if (kLocoBones[b].key == kLocoWheel && smokeRise > 5) {
            bone.track = locoTrack(
                b, kRigRotation, 2, frames, [](size_t i, RigPose& pose) { pose.rotation = i ? -90.0f : 90.0f; }, true);
        } else if (kLocoBones[b].key == kLocoSmoke) {
            bone.track = locoTrack(b, kRigY | kRigScaleX | kRigScaleY, 2, frames, [smokeRise](size_t i, RigPose& pose) {
                pose.y += i ? smokeRise : 0;
                pose.scaleX = pose.scaleY = i ? 1.3f : 0.8f;
            });
        } else if (kLocoBones[b].key == kLocoBody) {
            bone.track = locoTrack(
                b, kRigY, 2, frames, [smokeRise](size_t i, RigPose& pose) { pose.y += i && smokeRise > 5 ? 4.0f : 0; });
        }
        animation.bones.push_back(bone);
    }
    return animation;
}

struct LocoPart {
    std::string frame; // the pack's sprite frame, the graphics identifier
    const char* bone;
    float width, height; // rig units
    float anchorX, anchorY;
};

platform::Value locoGfxEntry(const LocoPart& part, const std::string& set)
{
    return platform::Value::dictionary(
        { { "identifier", platform::Value(part.frame) }, { "gfxSetIdentifier", platform::Value(set) },
            { "boneIdentifier", platform::Value(part.bone) }, { "rigType", platform::Value("loco") },
            { "anchorX", platform::Value(part.anchorX) }, { "anchorY", platform::Value(part.anchorY) },
            { "width", platform::Value(part.width) }, { "height", platform::Value(part.height) } });
}

} // namespace

RigSet sampleTrainRigSet()
{
    RigSet set;
    set.name = "trains";
    set.animations = { locoAnimation("loco_idle_fr", 15, 3), locoAnimation("loco_walk_fr", 8, 7),
        locoAnimation("loco_run_fr", 4, 10) };
    return set;
}

platform::Value sampleTrainGfxInfo()
{
    platform::Value info = platform::Value::array();
    platform::Value sets = platform::Value::dictionary();
    platform::Value looks = platform::Value::dictionary();
    auto addLook = [&](const std::string& look, const std::vector<LocoPart>& parts) {
        const std::string set = look + "_parts";
        platform::Value positions = platform::Value::array();
        for (const LocoPart& part : parts) {
            positions.append(platform::Value(uint64_t(info.size())));
            info.append(locoGfxEntry(part, set));
        }
        sets.set(set, positions);
        looks.set(look, platform::Value::array({ platform::Value(set) }));
    };
    for (const char* kind : { "steam", "express" }) {
        const std::string prefix = kind;
        addLook(kind,
            { { prefix + "_body", "body", 106.7f, 53.3f, 0.5f, 0.5f },
                { prefix + "_wheel", "wheel", 23.3f, 23.3f, 0.5f, 0.5f },
                { prefix + "_chimney", "chimney", 20, 26.7f, 0.5f, 0.5f } });
    }
    addLook("fire", { { "fire_0", "fire", 20, 26.7f, 0.5f, 0.5f } });
    addLook("smoke", { { "smoke_0", "smoke", 33.3f, 33.3f, 0.5f, 0.5f } });
    return platform::Value::dictionary({ { "gfx_info", info }, { "gfx_sets", sets }, { "gfx_looks", looks } });
}

} // namespace content

namespace ContentLoadSet {

namespace {

platform::Error loadSetError(const std::string& message)
{
    return platform::Error("ContentPackErrorDomain", 5,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

platform::Expected<void> writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes, bool gzip)
{
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    std::vector<uint8_t> stored = bytes;
    if (gzip) {
        platform::Expected<std::vector<uint8_t>> packed = NSData::deflate(std::span(bytes.data(), bytes.size()));
        if (!packed)
            return loadSetError(file.string() + ": " + packed.error().localizedDescription());
        stored = std::move(*packed);
    }
    if (platform::Expected<void> written = platform::writeFileAtomically(file, stored); !written)
        return loadSetError(file.string() + ": " + written.error().localizedDescription());
    return {};
}

platform::Expected<void> writeJSON(const fs::path& file, const platform::Value& value, bool gzip)
{
    std::string text = platform::toJSON(value);
    return writeBytes(file, std::vector<uint8_t>(text.begin(), text.end()), gzip);
}

// The drawing shape of a world frame `width` x `height` HD pixels (two a point), drawn by
// its painter: the frame's box with its clear corners cut off, an octagon around every
// texel that is not clear in the HD texture and the SD one, widened by the reach of linear
// filtering and a texel more. Fragments outside it would only have sampled clear texels,
// which the world's sprites draw as nothing (alpha tested away or blended as no change),
// so the sprite looks the same with fewer fragments to shade. Null where the frame has no
// painter or the cut would save little. The world's textures hold premultiplied RGBA4444
// (see ContentTextures::write): a texel is clear when all its four bits are 0 there.
platform::Value trimmedFrameShape(const std::string& name, uint32_t width, uint32_t height)
{
    // The textures draw the pet rig's painter first for a name both know.
    const content::RigPartPainter painter
        = content::samplePetRigPainter(name) ? content::RigPartPainter() : content::sampleTownPainter(name);
    if (!painter || width < 4 || height < 4)
        return {};
    // The texels are read off the whole canvas; the shape is in the kept frame's points.
    const content::TownPictureBox kept = content::sampleTownPictureBox(name, width, height);
    const double keptX = double(kept.x) / 2, keptY = double(height - kept.y - kept.height) / 2;
    // Bounds of the widened texels: x, y (up), x + y and x - y.
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    double minSum = INFINITY, maxSum = -INFINITY, minDiff = INFINITY, maxDiff = -INFINITY;
    for (uint32_t divisor : { 1u, 2u }) {
        const uint32_t w = std::max(1u, width / divisor), h = std::max(1u, height / divisor);
        const std::vector<uint8_t> rgba = ContentTextures::townPicture(painter, width, height, divisor);
        // A texel's size in points, and how far linear filtering reaches from it (half a
        // texel) with a texel more.
        const double canvasW = double(width) / 2, canvasH = double(height) / 2;
        const double tx = canvasW / w, ty = canvasH / h;
        const double reachX = 1.5 * tx, reachY = 1.5 * ty;
        for (uint32_t r = 0; r < h; ++r) {
            for (uint32_t c = 0; c < w; ++c) {
                // Clear as the texture stores it: premultiplied, four bits a channel.
                const uint8_t* p = &rgba[(size_t(r) * w + c) * 4];
                const uint32_t a = p[3];
                auto stored = [a](uint32_t v) { return ((v * a + 127) / 255) >> 4; };
                if ((a >> 4) == 0 && stored(p[0]) == 0 && stored(p[1]) == 0 && stored(p[2]) == 0)
                    continue;
                const double x0 = c * tx - reachX - keptX, x1 = (c + 1) * tx + reachX - keptX;
                const double y0 = canvasH - (r + 1) * ty - reachY - keptY, y1 = canvasH - r * ty + reachY - keptY;
                minX = std::min(minX, x0), maxX = std::max(maxX, x1);
                minY = std::min(minY, y0), maxY = std::max(maxY, y1);
                minSum = std::min(minSum, x0 + y0), maxSum = std::max(maxSum, x1 + y1);
                minDiff = std::min(minDiff, x0 - y1), maxDiff = std::max(maxDiff, x1 - y0);
            }
        }
    }
    if (!(minX < maxX))
        return {}; // nothing drawn: the plain box is as cheap
    const double boxW = double(kept.width) / 2, boxH = double(kept.height) / 2; // points
    struct Point {
        double x, y;
    };
    const double left = std::max(0.0, minX), right = std::min(boxW, maxX);
    const double bottom = std::max(0.0, minY), top = std::min(boxH, maxY);
    std::vector<Point> polygon = { { left, bottom }, { right, bottom }, { right, top }, { left, top } };
    // Cut by the four diagonals, keeping where a x + b y + k >= 0.
    for (auto [a, b, k] : { std::tuple { 1.0, 1.0, -minSum }, std::tuple { -1.0, -1.0, maxSum },
             std::tuple { 1.0, -1.0, -minDiff }, std::tuple { -1.0, 1.0, maxDiff } }) {
        std::vector<Point> kept;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            const double fp = a * p.x + b * p.y + k, fq = a * q.x + b * q.y + k;
            if (fp >= 0)
                kept.push_back(p);
            if ((fp >= 0) != (fq >= 0)) {
                const double t = fp / (fp - fq);
                kept.push_back({ p.x + t * (q.x - p.x), p.y + t * (q.y - p.y) });
            }
        }
        polygon = std::move(kept);
    }
    // Corners that fell together.
    std::vector<Point> corners;
    for (const Point& p : polygon) {
        if (corners.empty() || std::hypot(p.x - corners.back().x, p.y - corners.back().y) > 1e-6)
            corners.push_back(p);
    }
    while (corners.size() > 1 && std::hypot(corners[0].x - corners.back().x, corners[0].y - corners.back().y) <= 1e-6)
        corners.pop_back();
    double area = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point p = corners[i], q = corners[(i + 1) % corners.size()];
        area += p.x * q.y - q.x * p.y;
    }
    if (corners.size() < 3 || std::fabs(area) / 2 > 0.9 * boxW * boxH)
        return {};
    platform::Value vertices = platform::Value::array(), indices = platform::Value::array();
    for (const Point& p : corners)
        vertices.append(platform::Value::dictionary({ { "x", p.x }, { "y", p.y } }));
    for (size_t i = 1; i + 1 < corners.size(); ++i) {
        indices.append(int64_t(0));
        indices.append(int64_t(i));
        indices.append(int64_t(i + 1));
    }
    return platform::Value::dictionary(
        { { "vertexCount", int64_t(corners.size()) }, { "vertices", std::move(vertices) },
            { "indexCount", int64_t(indices.size()) }, { "indices", std::move(indices) } });
}

// Frame data of the Hoplin frames: feet at the bottom middle, 24 x 32 points.
platform::Value hoplinFrameData()
{
    platform::Value frames = platform::Value::array();
    std::vector<std::string> names = { "hoplin" };
    for (const char* facing : { "f", "b" }) {
        for (int i = 0; i < 4; ++i)
            names.push_back(std::string("hoplin_walk_") + facing + "_" + std::to_string(i));
        for (int i = 0; i < 2; ++i)
            names.push_back(std::string("hoplin_idle_") + facing + "_" + std::to_string(i));
        for (int i = 0; i < 4; ++i)
            names.push_back(std::string("hoplin_dance_") + facing + "_" + std::to_string(i));
    }
    for (const std::string& name : names) {
        platform::Value data = platform::Value::dictionary({ { "name", platform::Value(name) }, { "anchorX", 0.5 },
            { "anchorY", 0.0 }, { "width", 24.0 }, { "height", 32.0 } });
        if (platform::Value shape = trimmedFrameShape(name, 48, 64); shape.isDictionary())
            data.set("shape", std::move(shape));
        frames.append(std::move(data));
    }
    return frames;
}

// Frame data of the town's world pictures (every frame of the "world" textures but the
// Hoplins'): their size in points (the catalog gives HD pixels, two a point) with the anchor
// on the canvas's middle, which is how the town's pictures are drawn (the effects are held
// by the point they are drawn around; a building's frame keeps only its art, anchored where
// the canvas's middle falls in it), and the buildings' attach points. Expansion plots are drawn
// opaque: their outline is only their ground diamond, not the frame's corners.
platform::Expected<platform::Value> townFrameData(const fs::path& contentDir, const platform::Value& hoplins)
{
    platform::Value frames = platform::Value::array();
    const fs::path file = contentDir / "textures" / "catalog.json";
    if (!platform::fileExists(file))
        return frames;
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(file);
    if (!bytes)
        return loadSetError(file.string() + ": " + bytes.error().localizedDescription());
    platform::Expected<platform::Value> catalog
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!catalog)
        return loadSetError(file.string() + ": " + catalog.error().localizedDescription());
    std::set<std::string> covered;
    for (const platform::Value& hoplin : hoplins.arrayItems())
        covered.insert(hoplin["name"].stringValue());
    for (const platform::Value& texture : (*catalog)["textures"].arrayItems()) {
        if (!texture["name"].stringValue().starts_with("world"))
            continue;
        for (const platform::Value& frame : texture["frames"].arrayItems()) {
            const std::string name = frame["name"].stringValue();
            if (covered.contains(name))
                continue;
            const content::TownFrameData town = content::sampleTownFrameData(
                name, uint32_t(frame["size"][0].intValue()), uint32_t(frame["size"][1].intValue()));
            const double width = double(town.box.width) / 2, height = double(town.box.height) / 2;
            platform::Value data = platform::Value::dictionary({ { "name", platform::Value(name) },
                { "anchorX", town.anchorX }, { "anchorY", town.anchorY }, { "width", width }, { "height", height } });
            if (!town.attachPoints.empty()) {
                platform::Value points = platform::Value::array();
                for (const content::TownAttachPoint& point : town.attachPoints)
                    points.append(platform::Value::dictionary({ { "name", platform::Value(point.name) },
                        { "x", double(point.x) }, { "y", double(point.y) } }));
                data.set("attachPoints", std::move(points));
            }
            // The sky stands still behind the town, ten times its size: anchored low, it
            // reaches well above the top of the window wherever the town starts the camera.
            if (name == "BG_sky")
                data.set("anchorY", 0.3);
            if (name == "expansion") {
                const double cx = width / 2, midY = height / 2 + 12.5 - 125;
                const double halfW = 250 * 0.98, halfH = 125 * 0.98;
                platform::Value vertices = platform::Value::array();
                for (auto [x, y] : { std::pair { cx, midY + halfH }, std::pair { cx + halfW, midY },
                         std::pair { cx, midY - halfH }, std::pair { cx - halfW, midY } })
                    vertices.append(platform::Value::dictionary({ { "x", x }, { "y", y } }));
                data.set("shape",
                    platform::Value::dictionary({ { "vertexCount", 4 }, { "vertices", std::move(vertices) },
                        { "indexCount", 6 }, { "indices", platform::Value::array({ 0, 1, 2, 0, 2, 3 }) } }));
            } else if (platform::Value shape = trimmedFrameShape(
                           name, uint32_t(frame["size"][0].intValue()), uint32_t(frame["size"][1].intValue()));
                       shape.isDictionary()) {
                data.set("shape", std::move(shape));
            }
            frames.append(std::move(data));
        }
    }
    return frames;
}

platform::Value hoplinAnimations()
{
    platform::Value animations = platform::Value::array();
    for (const char* facing : { "f", "b" }) {
        for (auto [behaviour, count, duration] :
            { std::tuple { "walk", 4, 3 }, std::tuple { "idle", 2, 8 }, std::tuple { "dance", 4, 4 } }) {
            platform::Value frames = platform::Value::array();
            for (int i = 0; i < count; ++i)
                frames.append(platform::Value::dictionary({ { "name",
                                                                platform::Value(std::string("hoplin_") + behaviour + "_"
                                                                    + facing + "_" + std::to_string(i)) },
                    { "duration", int64_t(duration) } }));
            animations.append(platform::Value::dictionary(
                { { "name", platform::Value(std::string("hoplin_") + behaviour + "_" + facing) }, { "frameRate", 15.0 },
                    { "frameCount", int64_t(duration * count) }, { "frames", frames } }));
        }
    }
    return animations;
}

// One keyframe of an effect: its frame (none hides the sprite), ticks, and what it changes.
struct EffectKey {
    const char* frame;
    int64_t duration;
    std::vector<std::pair<const char*, double>> changes = {};
};

platform::Value effectAnimation(const char* name, double frameRate, const std::vector<EffectKey>& keys)
{
    platform::Value frames = platform::Value::array();
    int64_t ticks = 0;
    for (const EffectKey& key : keys) {
        platform::Value frame = platform::Value::dictionary({ { "duration", key.duration } });
        if (key.frame)
            frame.set("name", platform::Value(key.frame));
        for (const auto& [property, value] : key.changes)
            frame.set(property, value);
        frames.append(std::move(frame));
        ticks += key.duration;
    }
    return platform::Value::dictionary({ { "name", platform::Value(name) }, { "frameRate", frameRate },
        { "frameCount", ticks }, { "frames", std::move(frames) } });
}

// The effects the town hangs on its objects (their names are the content definitions'; the
// poof's and the sale sign's are the town's own). The poof and the train's arrival and
// departure play once; the rest loop. The train slides along the platform (up to the right,
// two points across for one up) by its offsets.
platform::Value effectAnimations()
{
    platform::Value animations = platform::Value::array();
    animations.append(effectAnimation("poofEvil_anim", 15,
        { { "poofEvil_0", 2, { { "sx", 0.7 }, { "sy", 0.7 }, { "alpha", 1.0 } } },
            { "poofEvil_1", 2, { { "sx", 1.0 }, { "sy", 1.0 }, { "alpha", 1.0 } } },
            { "poofEvil_2", 3, { { "sx", 1.2 }, { "sy", 1.2 }, { "alpha", 0.9 } } },
            { "poofEvil_3", 3, { { "sx", 1.35 }, { "sy", 1.35 }, { "alpha", 0.6 } } },
            { "poofEvil_3", 2, { { "sx", 1.45 }, { "sy", 1.45 }, { "alpha", 0.25 } } } }));
    animations.append(effectAnimation("anim_construction_dust", 8,
        { { "construction_dust_0", 2 }, { "construction_dust_1", 2 }, { "construction_dust_2", 2 } }));
    animations.append(effectAnimation(
        "anim_ready_sparkle", 8, { { "ready_sparkle_0", 2 }, { "ready_sparkle_1", 2 }, { "ready_sparkle_2", 2 } }));
    animations.append(effectAnimation("anim_fountain_water", 10,
        { { "fountain_water_0", 2 }, { "fountain_water_1", 2 }, { "fountain_water_2", 2 } }));
    animations.append(effectAnimation(
        "ForSale", 4, { { "ForSale", 3, { { "rotate", -2.0 } } }, { "ForSale", 3, { { "rotate", 2.0 } } } }));
    animations.append(effectAnimation("anim_station_arrive", 10,
        { { "station_arrive_0", 3, { { "x", -80.0 }, { "y", -40.0 }, { "alpha", 0.4 } } },
            { "station_arrive_0", 3, { { "x", -44.0 }, { "y", -22.0 }, { "alpha", 1.0 } } },
            { "station_arrive_1", 3, { { "x", -18.0 }, { "y", -9.0 }, { "alpha", 1.0 } } },
            { "station_arrive_1", 3, { { "x", -4.0 }, { "y", -2.0 }, { "alpha", 1.0 } } },
            { "station_arrive_2", 4, { { "x", 0.0 }, { "y", 0.0 }, { "alpha", 1.0 } } } }));
    animations.append(effectAnimation("anim_station_idle", 4, { { "station_idle_0", 3 }, { "station_idle_1", 3 } }));
    animations.append(effectAnimation("anim_station_depart", 10,
        { { "station_depart_0", 4, { { "x", 0.0 }, { "y", 0.0 }, { "alpha", 1.0 } } },
            { "station_depart_1", 3, { { "x", 6.0 }, { "y", 3.0 }, { "alpha", 1.0 } } },
            { "station_depart_1", 3, { { "x", 24.0 }, { "y", 12.0 }, { "alpha", 1.0 } } },
            { "station_depart_2", 3, { { "x", 56.0 }, { "y", 28.0 }, { "alpha", 0.8 } } },
            { "station_depart_2", 3, { { "x", 96.0 }, { "y", 48.0 }, { "alpha", 0.3 } } }, { nullptr, 1 } }));
    return animations;
}

// The check-in screen's pipe Hoplin, drawn with the pack's UI assets until its own art exists.
platform::Value pipeHoplinAnimations()
{
    std::vector<std::string> assets = ContentUIArt::uiAssetNames();
    platform::Value animations = platform::Value::array();
    for (const char* name : { "pipehoplin_anim_enter", "pipehoplin_anim_exit" }) {
        platform::Value frames = platform::Value::array();
        for (size_t i = 0; i < std::min<size_t>(assets.size(), 3); ++i)
            frames.append(
                platform::Value::dictionary({ { "name", platform::Value(assets[i]) }, { "duration", int64_t(2) } }));
        animations.append(platform::Value::dictionary(
            { { "name", platform::Value(name) }, { "frameRate", int64_t(10) }, { "frames", frames } }));
    }
    return animations;
}

// The train screen's strip art, `scale` pixels a point: the tunnel's back wall (480 x 60
// points), and the two scenery tiles the strip repeats (hills 64 x 32, rails 32 x 16;
// powers of two, so they can repeat).
using Painter = std::function<std::array<uint8_t, 4>(float x, float y)>; // points, y up

std::vector<uint8_t> paint(uint32_t width, uint32_t height, float scale, const Painter& painter)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column) {
            std::array<uint8_t, 4> colour
                = painter((float(column) + 0.5f) / scale, (float(height - row) - 0.5f) / scale);
            std::copy(colour.begin(), colour.end(), rgba.begin() + (size_t(row) * width + column) * 4);
        }
    return rgba;
}

std::array<uint8_t, 4> tunnelWall(float, float y)
{
    // Earth under the rails; above, a sky fading into the tunnel's dark at the top.
    if (y < 25)
        return y > 23 ? std::array<uint8_t, 4> { 80, 140, 60, 255 } : std::array<uint8_t, 4> { 120, 95, 65, 255 };
    const float t = std::clamp((y - 25) / 35.0f, 0.0f, 1.0f);
    return { uint8_t(150 - 90 * t), uint8_t(190 - 120 * t), uint8_t(220 - 110 * t), 255 };
}

std::array<uint8_t, 4> hills(float x, float y)
{
    const float top = 18 + 7 * std::sin(x / 64.0f * 2 * 3.14159265f) + 3 * std::sin(x / 32.0f * 2 * 3.14159265f);
    if (y > top)
        return { 0, 0, 0, 0 };
    return y > top - 1.5f ? std::array<uint8_t, 4> { 50, 120, 45, 255 } : std::array<uint8_t, 4> { 90, 170, 75, 255 };
}

std::array<uint8_t, 4> rails(float x, float y)
{
    if (y > 9 && y < 11)
        return { 150, 150, 160, 255 }; // the rail
    if (y < 9 && std::fmod(x, 8.0f) < 3)
        return { 110, 75, 45, 255 }; // a sleeper
    if (y < 6)
        return { 140, 120, 95, 255 }; // ballast
    return { 0, 0, 0, 0 };
}

platform::Expected<void> writePicture(
    const fs::path& file, float widthPoints, float heightPoints, float scale, const Painter& painter)
{
    const uint32_t width = uint32_t(widthPoints * scale), height = uint32_t(heightPoints * scale);
    platform::Image image(width, height, paint(width, height, scale, painter), scale);
    platform::Expected<std::vector<uint8_t>> png = image.pngData();
    if (!png)
        return loadSetError(file.string() + ": " + png.error().localizedDescription());
    return writeBytes(file, *png, false);
}

} // namespace

platform::Expected<std::vector<std::string>> write(const fs::path& contentDir, const fs::path& packDir)
{
    std::vector<std::string> written;
    auto note = [&written](platform::Expected<void> outcome, const std::string& name) -> platform::Expected<void> {
        if (outcome)
            written.push_back(name);
        return outcome;
    };
    QV_TRY(
        note(writeJSON(packDir / "buildinfo.json", platform::Value::dictionary({ { "build_num", int64_t(1) } }), false),
            "buildinfo.json"));
    std::string error;
    std::vector<uint8_t> trains = content::writeRigSet(content::sampleTrainRigSet(), error);
    if (trains.empty())
        return loadSetError("trains.rigAnimSet.gz: " + error);
    QV_TRY(note(writeBytes(packDir / "trains.rigAnimSet.gz", trains, true), "trains.rigAnimSet.gz"));
    QV_TRY(note(writeJSON(packDir / "trains_gfx_info.json.gz", content::sampleTrainGfxInfo(), true),
        "trains_gfx_info.json.gz"));
    platform::Value frameData = hoplinFrameData();
    platform::Expected<platform::Value> town = townFrameData(contentDir, frameData);
    if (!town)
        return town.error();
    for (const platform::Value& frame : town->arrayItems())
        frameData.append(frame);
    QV_TRY(note(writeJSON(packDir / "art/anim_frame_data.json.gz", frameData, true), "art/anim_frame_data.json.gz"));
    platform::Value animations = hoplinAnimations();
    const platform::Value effects = effectAnimations();
    for (const platform::Value& animation : effects.arrayItems())
        animations.append(animation);
    QV_TRY(note(writeJSON(packDir / "art/frame_animations.json.gz", animations, true), "art/frame_animations.json.gz"));
    if (!fs::exists(packDir / "art/uikit_animations.json.gz"))
        QV_TRY(note(writeJSON(packDir / "art/uikit_animations.json.gz", pipeHoplinAnimations(), true),
            "art/uikit_animations.json.gz"));
    for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
        for (auto [name, width, height, painter] :
            { std::tuple { "Trains_TunnelBackground.png", 480.0f, 60.0f, Painter(tunnelWall) },
                std::tuple { "Trains_Hills.png", 64.0f, 32.0f, Painter(hills) },
                std::tuple { "Trains_Tracks.png", 32.0f, 16.0f, Painter(rails) } }) {
            const std::string file = std::string(folder) + name;
            QV_TRY(note(writePicture(packDir / file, width, height, scale, painter), file));
        }
    }
    std::error_code listError;
    std::vector<fs::path> sounds;
    for (const fs::directory_entry& entry : fs::directory_iterator(contentDir / "audio", listError))
        if (entry.is_regular_file())
            sounds.push_back(entry.path());
    std::sort(sounds.begin(), sounds.end());
    for (const fs::path& sound : sounds) {
        platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(sound);
        if (!bytes)
            return loadSetError(sound.string() + ": " + bytes.error().localizedDescription());
        const std::string name = "audio/" + sound.filename().string();
        QV_TRY(note(writeBytes(packDir / name, *bytes, false), name));
    }
    return written;
}

} // namespace ContentLoadSet
