// qv-rig: reads the rig set and rig graphics of a content pack (as quillvale-content
// writes them), samples one animation at a table of times and prints every bone's
// fields; with --png, draws five poses of the pet rig side by side headless and
// writes them as PNG.
//
//   qv-rig --pack DIR [--animation NAME] [--times T,T,...] [--png FILE]
//
// Times are fractions of the animation (0 to 1). Exits 1 when the pack's files are
// missing or refused, or the animation is unknown; 2 on wrong usage.

#include "RigLookSource.h"

#include "base/core/LZip.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Services.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLDrawing2D.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/rig/LRigAnimSetDef.h"
#include "view/world/textures/LTResourcePath.h"
#include "view/world/textures/LTTextureCatalog.h"
#include "view/world/textures/LTTextureContext.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kRigProgram = "qv-rig";
constexpr float kPoseWidth = 96, kPoseHeight = 100; // points per pose; pixels are twice that

// One column of the picture. The look picks the part RigLookSource is asked for and the colours
// chosen in renderPoses, where "bunny" and "bird" are compared by name and any other look takes
// the grey colours.
struct RigPose {
    const char* animation;
    float t;
    const char* look;
};
// Walking (two steps apart), sad, dancing and talking; bunny and cat looks in turn; then
// the bird hopping, dancing and sad.
constexpr RigPose kRigPoses[] = {
    { "quad_walk_fl", 0.0f, "bunny" },
    { "quad_walk_fl", 0.5f, "cat" },
    { "quad_sad_fl", 0.5f, "bunny" },
    { "quad_dance_fl", 0.25f, "cat" },
    { "quad_talk_fl", 0.75f, "bunny" },
    { "bird_walk_fl", 0.5f, "bird" },
    { "bird_dance_fl", 0.25f, "bird" },
    { "bird_sad_fl", 0.5f, "bird" },
};

// The pack's textures are its files (catalog names stay inside the texture folders),
// standing where the game's resource cache would.
class RigPackTextureFolder final : public LTTextureResourceServices {
public:
    explicit RigPackTextureFolder(std::string root)
        : m_root(std::move(root))
    {
    }
    // Joins the name to the pack folder without looking at the disk, so the answer is set even for
    // a file that does not exist. Names have to be relative: joining an absolute path would drop
    // the root.
    std::optional<std::string> pathForCachedResource(const std::string& name) override
    {
        return (std::filesystem::path(m_root) / name).string();
    }

private:
    std::string m_root;
};

// A read failure and an inflate failure leave through the same Expected, so callers check once.
// The span only borrows the buffer, which lives until this function returns.
platform::Expected<std::vector<uint8_t>> readInflated(const std::filesystem::path& path)
{
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(path);
    if (!bytes)
        return bytes.error();
    return NSData::inflate(std::span(bytes->data(), bytes->size()));
}

// Stops at the first file that fails. The animation set is registered here, before main and
// renderPoses look animations up by name, so this has to run ahead of both.
platform::Expected<void> loadPack(const std::filesystem::path& pack)
{
    platform::Expected<std::vector<uint8_t>> set = readInflated(pack / "pets.rigAnimSet.gz");
    if (!set)
        return set.error();
    Ref<LRigAnimSetDef> def = makeRef<LRigAnimSetDef>();
    // The inflated bytes are moved into the definition; set must not be read after this.
    if (platform::Expected<void> read = def->initWithData(std::move(*set)); !read)
        return read.error();
    LGameDefinition::registerDefinition(def);
    std::printf("set %s: %zu animations\n", def->definitionIdentifier().c_str(), def->animationNames().size());
    platform::Expected<std::vector<uint8_t>> gfx = readInflated(pack / "pets_gfx_info.json.gz");
    if (!gfx)
        return gfx.error();
    LGRigModelGfxDef::rigModelGfxDeserializeFromData(*gfx);
    return {};
}

// Poses one model again and again, once per time, and prints its bones after each evaluation.
// Times are printed in the order given, and an empty list prints the heading line alone.
void printTable(const LGRigAnimDef& animation, const std::vector<float>& times)
{
    std::printf("animation %s: %d frames, %.4f s per frame, %d bones (%d animated), %u graphics keys, %zu events\n",
        animation.definitionIdentifier().c_str(), animation.frameCount(), double(animation.secondsPerFrame()),
        animation.boneCount(), animation.animatedBoneCount(), animation.boneGfxKeyCount(), animation.events().size());
    Ref<LGRigModel> model = LGRigModel::model();
    // The cast is needed because the model takes a Ref to a non-const animation while this
    // function promises its caller a const one. The caller's own Ref keeps the animation alive
    // during the call.
    model->loadRigForAnim(Ref<LGRigAnimDef>(const_cast<LGRigAnimDef*>(&animation)));
    for (float t : times) {
        model->loadRigForAnim(model->currentAnim()); // every time starts from the rest pose
        animation.evaluateAtParameterizedTime_toModel(t, *model);
        // Prints the fraction and the same moment in seconds: t 0.25 of a 2 s animation shows as
        // 0.500 s.
        std::printf("t %.3f (%.3f s)\n", double(t), double(t * animation.duration()));
        std::printf("  bone key      vis       x       y      sx      sy    skew     rot  gfx ch\n");
        for (int32_t i = 0; i < model->rig().boneCount; ++i) {
            const LGRigBoneTag& bone = model->rig().bones[i];
            // The no-key marker is not an index, so it is tested before the key table is asked and
            // printed as a dash.
            const std::string gfx
                = bone.gfxKeyIndex == kLGRigNoGfxKey ? std::string("-") : animation.boneGfxKeyAtIndex(bone.gfxKeyIndex);
            std::printf("  %4d %-8s %4d %7.2f %7.2f %7.3f %7.3f %7.2f %7.2f  %-6s %u,%u,%u,%u\n", int(bone.boneId),
                animation.gfxKeyForBoneAtIndex(i).c_str(), int(bone.visible), double(bone.position.x),
                double(bone.position.y), double(bone.scale.x), double(bone.scale.y), double(bone.skew),
                double(bone.rotation), gfx.c_str(), bone.channels[0], bone.channels[1], bone.channels[2],
                bone.channels[3]);
        }
    }
}

// Works in a fixed order: GL context, capabilities, texture folder and catalog, then models, one
// draw of the pool, the PNG and the teardown. Each pose gets its own model and look source, all
// drawn together through one pool. Answers 0 or the failure status for main to exit with.
int renderPoses(const std::filesystem::path& pack, const std::string& png)
{
    constexpr float kScreenScale = 2;
    // In points: eight poses of 96 make 768 by 100, so the context below is created at 1536 by 200
    // pixels.
    const float width = kPoseWidth * float(std::size(kRigPoses)), height = kPoseHeight;
    g_ccContentScaleFactor = kScreenScale;
    auto context = platform::GLContext::createHeadless(uint32_t(width * kScreenScale), uint32_t(height * kScreenScale));
    if (!context)
        return platform::CommandLine::fail(kRigProgram, "no GL context: " + context.error().description());
    // Probing asks GL for its limits, so it needs the context made above. The texture limit is
    // then capped: a driver offering 16384 is pinned at 2048, one offering 1024 keeps 1024.
    platform::GLCapabilities capabilities = platform::GLCapabilities::probe();
    capabilities.maxTextureSize = std::min<int32_t>(capabilities.maxTextureSize, 2048);
    platform::GLCapabilities::pin(capabilities);
    platform::Services::set<LTTextureResourceServices>(makeRef<RigPackTextureFolder>(pack.string()));
    platform::Expected<std::vector<uint8_t>> catalog = readInflated(pack / "textures-hd.catalog.ltc.gz");
    if (!catalog)
        return platform::CommandLine::fail(
            kRigProgram, "textures-hd.catalog.ltc.gz: " + catalog.error().localizedDescription());
    if (auto added = LTTextureCatalog::sharedCatalog()->addEntriesFromData(std::move(*catalog)); !added)
        return platform::CommandLine::fail(kRigProgram, "catalog refused: " + added.error().localizedDescription());

    // A failed PNG write is kept here instead of returned at once, so that the cleanup below still
    // runs.
    int status = 0;
    {
        // The block ends the lives of the pool, models and sources before the texture cache is
        // purged and while the GL context still exists.
        Ref<LGBatchPool> pool = LGBatchPool::pool();
        pool->setSortMode(2); // painter's order: bones in their z order
        // Held by pointer because each model is given the raw address of its source; the sources
        // stay in place when the vector grows.
        std::vector<std::unique_ptr<RigLookSource>> sources;
        std::vector<Ref<LGRigModel>> models;
        for (size_t i = 0; i < std::size(kRigPoses); ++i) {
            const RigPose& pose = kRigPoses[i];
            Ref<LGRigAnimDef> animation = LGRigAnimDef::definition(pose.animation);
            if (!animation)
                return platform::CommandLine::fail(kRigProgram, std::string("no animation ") + pose.animation);
            const std::string look = pose.look;
            // The bunny and the bird have a first colour of their own and the cat takes the last
            // one. Below, only the bunny has its own second colour, so bird and cat share the dark
            // grey.
            const ccColor3B first = look == "bunny" ? ccColor3B { 250, 240, 230 }
                : look == "bird"                    ? ccColor3B { 240, 200, 40 }
                                                    : ccColor3B { 150, 150, 165 };
            const ccColor3B second = look == "bunny" ? ccColor3B { 240, 170, 180 } : ccColor3B { 90, 90, 100 };
            sources.push_back(std::make_unique<RigLookSource>(
                std::vector<std::string> { pose.look, "shadow" }, first, second, kScreenScale));
            Ref<LGRigModel> model = LGRigModel::model();
            model->setDataSource(sources.back().get());
            model->loadRigForAnim(animation);
            model->setAnchorPoint(animation->anchor());
            // Puts the animation's anchor in the middle of the pose's column: x is 48 for the
            // first pose, 144 for the second and 720 for the eighth. The shared y of 14 keeps them
            // on one ground line.
            model->setPosition(CGPoint { kPoseWidth * (float(i) + 0.5f), 14 });
            animation->evaluateAtParameterizedTime_toModel(pose.t, *model);
            pool->addChild(model);
            models.push_back(model);
            int drawn = 0;
            // Adds one for each visible sprite; an empty entry in the list adds nothing.
            for (const Ref<CCNode>& node : model->boneSpriteList())
                drawn += node && node->visible();
            std::printf("pose %zu: %s at t %.2f, look %s: %d bone sprites shown\n", i + 1, pose.animation,
                double(pose.t), pose.look, drawn);
        }

        // Takes pixels, not points, hence the scale: 1536 by 200, the size of the context.
        platform::setUpTexturedDrawing2D(width * kScreenScale, height * kScreenScale, 1024);
        glClearColor(0.45f, 0.7f, 0.4f, 1); // grass
        glClearDepthf(1);
        // Colour and depth are cleared before the pool draws, depth to 1, the far end of its
        // range.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        pool->visit();
        // Has to come after the visit, which draws the picture being written.
        if (auto written = (*context)->writePNG(png); !written) {
            std::fprintf(stderr, "%s: %s\n", kRigProgram, written.error().description().c_str());
            status = platform::CommandLine::kFailure;
        } else {
            // The counts are read before the sprites are removed from the pool below.
            std::printf(
                "png: %s (%u sprites drawn in %u batches)\n", png.c_str(), pool->nodeCount(), pool->batchCount());
        }
        // Locals are destroyed in reverse order, so the sources go before the pool, which was
        // declared first and has the models as children. Clearing the raw pointers keeps a model
        // from holding the address of a destroyed source.
        for (const Ref<LGRigModel>& model : models)
            model->setDataSource(nullptr);
        pool->removeSpritesWithCleanup(true);
    }
    // Context textures go while their GL context is still current.
    CCTextureCache::purgeSharedTextureCache();
    LTContextZero(LTContextGetCurrent());
    return status;
}

} // namespace

// Parses, loads the pack, prints the table and only then draws, so the table is printed even when
// drawing fails later.
int main(int argc, char** argv)
{
    std::string pack;
    std::string animationName = "quad_walk_fl";
    std::vector<float> times { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    std::string png;
    CLI::App app(
        "Samples a rig animation of a content pack and prints its bones; draws rig poses to PNG.", kRigProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--pack", pack, "A folder quillvale-content wrote (pets.rigAnimSet.gz, pets_gfx_info.json.gz)")
        ->required();
    app.add_option("--animation", animationName, "The animation to sample (default quad_walk_fl)");
    // One argument may carry several times: "0,0.5,1" gives three. The range check applies to
    // each, so 1.5 is refused while parsing.
    app.add_option("--times", times, "Times to sample, as fractions of the animation (0 to 1)")
        ->delimiter(',')
        ->check(CLI::Range(0.0f, 1.0f));
    app.add_option("--png", png, "Draw five poses of the pet rig into this PNG file");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;

    if (platform::Expected<void> loaded = loadPack(pack); !loaded)
        return platform::CommandLine::fail(kRigProgram, loaded.error().localizedDescription());
    Ref<LGRigAnimDef> animation = LGRigAnimDef::definition(animationName);
    if (!animation)
        return platform::CommandLine::fail(kRigProgram, "no rig animation named " + animationName);
    printTable(*animation, times);
    // The picture uses the fixed list of poses; --animation and --times affect the table only.
    if (!png.empty())
        return renderPoses(pack, png);
    return 0;
}
