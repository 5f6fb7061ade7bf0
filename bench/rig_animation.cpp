// 100 rig models of 20 bones each, every bone animated (position, scale and
// rotation channels, interpolated and eased), posed once per frame: sampling alone
// (the rig set read in place, the posed bones handed to each model and set on its
// world sprites), and sampling then drawing all 2,000 bone sprites through one
// batch pool in a 960 x 640 headless frame on Mesa's software renderer (glFinish
// included). Figures: time per frame of each.

#include "RigSetWriter.h"

#include "platform/foundation/Clock.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLDrawing2D.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTexture2D.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGSprite.h"
#include "view/world/rig/LGRigModel.h"
#include "view/world/rig/LRigAnimSetDef.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds a synthetic rig set in memory, loads it through the normal reader and poses many models
// from one shared animation. rigScene creates the GL context, texture, animation, pool and models
// once, on first use, and both benchmarks reuse them. BenchRigSource supplies the models with
// sprites and bone details, and sampleAll poses each model at its own time. The second benchmark
// adds the draw through the pool, so the gap between the two figures is the cost of drawing.
constexpr int kRigs = 100;
constexpr int kBones = 20;

// Makes a one-second animation: 30 frames of 1/30 s. Each bone's three segments of length 10 add
// up to those 30 frames, so a change to either number needs the other to follow.
content::RigSet benchRigSet()
{
    content::RigAnimation animation;
    animation.name = "bench_rig";
    animation.frameCount = 30;
    animation.secondsPerFrame = 1.0f / 30;
    animation.width = 60;
    animation.height = 60;
    animation.gfxKeys = { "part" };
    for (int b = 0; b < kBones; ++b) {
        content::RigBone bone;
        bone.gfxKey = "bone_" + std::to_string(b);
        // Spreads the bones over a grid of 5 columns and 4 rows: bone 7 rests at x 20, y 12.
        bone.rest.x = float(b % 5) * 10;
        bone.rest.y = float(b / 5) * 12;
        // Index 0 refers to "part", the one entry in gfxKeys.
        bone.rest.gfxKeyIndex = 0;
        content::RigTrack track;
        track.channels = content::kRigX | content::kRigY | content::kRigScaleX | content::kRigScaleY
            | content::kRigRotation | content::kRigVisible;
        for (int s = 0; s < 3; ++s) {
            content::RigSegment segment;
            segment.length = 10;
            segment.ease = int8_t(s == 1 ? 40 : -30);
            segment.pose = bone.rest;
            // The pose starts as a copy of the rest pose and is then moved by 0, 2 and 4 in turn.
            // Channels not changed here, such as y, keep their rest value but are still listed in
            // the track.
            segment.pose.x += float(s) * 2;
            segment.pose.scaleX = 1 + 0.1f * float(s);
            // Adding the bone number gives the bones different angles. Bone 19 goes through -41, 9
            // and 59.
            segment.pose.rotation = float(-60 + 50 * s + b);
            track.segments.push_back(segment);
        }
        bone.track = track;
        animation.bones.push_back(bone);
    }
    return { "bench", { animation } };
}

class BenchRigSource final : public LGRigModelDataSource {
public:
    // Returns one sprite per bone, in bone order, with tags 1000 apart: bone 19 has tag 19000.
    std::vector<Ref<CCNode>> rigModel_spritesForAnim(LGRigModel&, const LGRigAnimDef& animation) override
    {
        std::vector<Ref<CCNode>> nodes;
        for (int32_t i = 0; i < animation.boneCount(); ++i) {
            Ref<LGSprite> sprite = LGSprite::spriteWithNodeKey("bench_part");
            sprite->setTag(i * 1000);
            nodes.push_back(sprite);
        }
        return nodes;
    }
    void rigModel_updateAnimBoneKeyInfo_forAnim(
        LGRigModel&, std::span<LGRigAnimBoneKeyInfoTag> keyInfo, const LGRigAnimDef&) override
    {
        for (LGRigAnimBoneKeyInfoTag& info : keyInfo) {
            // Must be the name under which rigScene stores the sprite frame, and the same one used
            // for the sprites above.
            info.object = "bench_part";
            info.anchor = CGPoint { 0.5f, 0.2f };
            info.color = { 230, 200, 160 };
        }
    }
    void rigModel_finishedWithSprites(LGRigModel&, const std::vector<Ref<CCNode>>&) override { }
};

struct RigScene {
    Ref<platform::GLContext> context;
    // Models are given the address of this member, so the scene must stay in place as long as they
    // are used.
    BenchRigSource source;
    Ref<LGRigAnimDef> animation;
    Ref<LGBatchPool> pool;
    std::vector<Ref<LGRigModel>> models;
};

// The scene lives on the heap and is not deleted, so references to it hold until the process ends.
// A failed setup ends the program, since neither benchmark could measure anything useful without
// it.
RigScene& rigScene()
{
    static RigScene* shared = [] {
        auto* made = new RigScene;
        g_ccContentScaleFactor = 2;
        // Comes before the texture is created, because uploading one needs a current GL context.
        auto context = platform::GLContext::createHeadless(960, 640);
        if (!context) {
            qvbench::fail("no GL context: " + context.error().description());
            std::exit(qvbench::exitStatus());
        }
        made->context = *context;
        // 16 x 24 pixels of 4 bytes, 1,536 in all, each byte 255: an opaque white image that the
        // bone colour can tint.
        std::vector<uint8_t> pixels(16 * 24 * 4, 255);
        Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
        texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
            pixels.data(), kTexturePixelFormat_RGBA8888, 16, 24, CGSizeMake(16, 24));
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
            CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
                texture, CGRectMake(0, 0, 16, 24), false, CGPointZero, CGSizeMake(16, 24)),
            "bench_part");

        std::string error;
        std::vector<uint8_t> bytes = content::writeRigSet(benchRigSet(), error);
        Ref<LRigAnimSetDef> set = makeRef<LRigAnimSetDef>();
        // The empty check comes first, so a failed write is not passed to the reader. The bytes
        // are moved because they are not needed here again.
        if (bytes.empty() || !set->initWithData(std::move(bytes))) {
            qvbench::fail("the benchmark's rig set does not read: " + error);
            std::exit(qvbench::exitStatus());
        }
        // Looks the animation up by the name set in benchRigSet, so the set has to be read before
        // this line.
        made->animation = LGRigAnimDef::definition("bench_rig");
        made->pool = LGBatchPool::pool();
        made->pool->setSortMode(2);
        for (int i = 0; i < kRigs; ++i) {
            Ref<LGRigModel> model = LGRigModel::model();
            // The data source is set before the rig is loaded, so it is in place when sprites are
            // asked for.
            model->setDataSource(&made->source);
            model->loadRigForAnim(made->animation);
            // Places the models 10 to a row. Model 37 stands at x 342, y 100, and the last at 434,
            // 280.
            model->setPosition(CGPoint { 20 + float(i % 10) * 46, 10 + float(i / 10) * 30 });
            made->pool->addChild(model);
            made->models.push_back(model);
        }
        return made;
    }();
    return *shared;
}

// Repeats after 60 frames, with t running from 0 to 59/60 and never reaching 1. The offset of 7
// frames per rig keeps neighbours out of step: at frame 10, rig 3 is at 31/60 and rig 4 at 38/60.
void sampleAll(RigScene& scene, int frame)
{
    for (int i = 0; i < kRigs; ++i) {
        const float t = float((frame + i * 7) % 60) / 60.0f;
        scene.animation->evaluateAtParameterizedTime_toModel(t, *scene.models[size_t(i)]);
    }
}

void BM_Sample100RigsOf20Bones(benchmark::State& state)
{
    RigScene& scene = rigScene();
    int frame = 0;
    double elapsed = 0;
    for (auto _ : state) {
        double start = platform::RealClock::instance().now();
        sampleAll(scene, frame++);
        elapsed += platform::RealClock::instance().now() - start;
    }
    // Rigs 3 and 4 are always 7 frames apart, so equal angles on their last bone suggest that the
    // posing did not reach the models separately. The benchmark then reports an error instead of a
    // time.
    if (scene.models[3]->rig().bones[19].rotation == scene.models[4]->rig().bones[19].rotation) {
        state.SkipWithError("the rigs were not posed at their own times");
        return;
    }
    const double perFrame = elapsed / double(state.iterations()) * 1e3;
    state.counters["ms_per_frame"] = perFrame;
    // The library may call this function several times while it settles the number of iterations,
    // so the line can appear more than once.
    std::printf("sampling 100 rigs of 20 bones: %.3f ms per frame\n", perFrame);
}
BENCHMARK(BM_Sample100RigsOf20Bones)->Unit(benchmark::kMicrosecond)->MinTime(qvbench::minTime(1.0));

void BM_SampleAndDraw100RigsOf20Bones(benchmark::State& state)
{
    RigScene& scene = rigScene();
    platform::setUpTexturedDrawing2D(960, 640, 1024);
    glClearColor(0.3f, 0.5f, 0.3f, 1);
    int frame = 0;
    double elapsed = 0;
    for (auto _ : state) {
        double start = platform::RealClock::instance().now();
        sampleAll(scene, frame++);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.pool->visit();
        // GL calls may return before their work is done. Waiting here puts the rendering inside
        // the measured time.
        glFinish();
        elapsed += platform::RealClock::instance().now() - start;
    }
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
        state.SkipWithError(("GL error " + std::to_string(error)).c_str());
        return;
    }
    // 100 rigs of 20 bones should give 2,000 nodes. With another count the time would describe a
    // different amount of drawing, so it is not reported.
    if (scene.pool->nodeCount() != uint32_t(kRigs * kBones)) {
        state.SkipWithError(("the pool drew " + std::to_string(scene.pool->nodeCount()) + " bone sprites").c_str());
        return;
    }
    const double perFrame = elapsed / double(state.iterations()) * 1e3;
    state.counters["ms_per_frame"] = perFrame;
    std::printf("sampling and drawing 100 rigs of 20 bones (2000 sprites, %u batches): %.3f ms per frame\n",
        scene.pool->batchCount(), perFrame);
}
BENCHMARK(BM_SampleAndDraw100RigsOf20Bones)->Unit(benchmark::kMillisecond)->MinTime(qvbench::minTime(2.0));

} // namespace

QV_BENCH_MAIN()
