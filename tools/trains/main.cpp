// qv-trains: draws one row of the train screen (the track node with its tunnel,
// scenery and end caps, and the train rolling over a courier mission) at 0 %, 25 %,
// 99 % and 100 % of a trip, headless, and prints where the train stands and what it
// plays; plus an idle train and a track without a train.
//
//   qv-trains [--pack DIR] [--out DIR]
//
// The pack is the sample content packed first when none is given. Each case runs the
// strip in virtual time (1/60 s a frame) for as long as its plan's first move takes,
// then writes "<out>/qv-trains-<case>.png" (960 x 120 pixels). Exits 1 when the pack
// does not load or a picture cannot be written.

#include "TownWorldSetup.h"

#include "SamplePack.h"

#include "base/core/LZip.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVDefinitions.h"
#include "game/store/definitions/QVStoreDefinitions.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Services.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLCapabilities.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLDrawing2D.h"
#include "screens/travel/QVTrackNode.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/rig/LRigAnimSetDef.h"
#include "view/world/textures/LTResourcePath.h"
#include "view/world/textures/LTTextureCatalog.h"
#include "view/world/textures/LTTextureContext.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "qv-trains";
constexpr float kScale = 2;
constexpr float kFrameSeconds = 1.0f / 60;

bool loadPack(const fs::path& pack, std::string& error)
{
    // The store's definitions and rewards too: the sample pack's buildings and level curve name rewards.
    if (!townworld::loadDefinitions(pack.string(), error) || !townworld::loadRigArt(pack.string(), "trains", error)
        || !townworld::loadTextureCatalog(pack.string(), "textures-hd.catalog.ltc.gz", error))
        return false;
    // UI assets are read from the cache's present files: the pack's own, as a bundle.
    LResourceCache::sharedCache()->addResourcesFromBundle(pack.string());
    return true;
}

// A row's cell state: one trip of the given train.
class ProbeCellState final : public QVTrackNodeState {
public:
    ProbeCellState(int32_t type, double percentage, double travelSeconds, Ref<QVTrackBackgroundConfig> background)
        : m_percentage(percentage)
        , m_background(std::move(background))
    {
        m_config = makeRef<QVTrainNodeConfig>();
        m_config->setTrainType(type);
        m_config->setTrainDef(QVTrainDef::definition("train_steam"));
        m_config->setTotalTravelTime(travelSeconds);
    }
    Ref<QVTrainNodeConfig> config() const override { return m_config; }
    double currentPercentage() const override { return m_percentage; }
    Ref<QVTrackBackgroundConfig> engineNodeBackgroundConfig() const override { return m_background; }

private:
    Ref<QVTrainNodeConfig> m_config;
    double m_percentage;
    Ref<QVTrackBackgroundConfig> m_background;
};

struct Case {
    const char* name;
    int32_t type;
    double percentage;
    double travelSeconds;
};

const Case kCases[] = {
    { "0", QVTrainNodeConfig::Mission, 0.0, 600 },
    { "25", QVTrainNodeConfig::Mission, 0.25, 600 },
    { "99", QVTrainNodeConfig::Mission, 0.99, 200 },
    { "100", QVTrainNodeConfig::Mission, 1.0, 600 },
    { "idle", QVTrainNodeConfig::Idle, 0.0, 0 },
    { "empty", QVTrainNodeConfig::None, 0.0, 0 },
};

// Where the drawn sprites under a node stand along the strip, as (left, right) in the
// track's points; (0, 0) when nothing is drawn.
void spanOfSprites(CCNode& node, float& left, float& right)
{
    if (!node.visible())
        return;
    if (auto* sprite = dynamic_cast<CCSprite*>(&node); sprite && sprite->contentSize().width > 0) {
        const CGSize size = sprite->contentSize();
        const CGRect shown
            = CGRectApplyAffineTransform(CGRectMake(0, 0, size.width, size.height), sprite->nodeToWorldTransform());
        if (left == right) {
            left = shown.origin.x;
            right = shown.origin.x + shown.size.width;
        } else {
            left = std::min(left, float(shown.origin.x));
            right = std::max(right, float(shown.origin.x + shown.size.width));
        }
    }
    if (CCArray* children = node.children())
        for (uint32_t i = 0; i < children->count(); ++i)
            if (auto* child = dynamic_cast<CCNode*>(children->objectAtIndex(i)))
                spanOfSprites(*child, left, right);
}

int drawCase(
    const Case& c, const Ref<QVTrackBackgroundConfig>& background, platform::GLContext& context, const fs::path& out)
{
    ProbeCellState state(c.type, c.percentage, c.travelSeconds, background);
    Ref<QVTrackNode> track = QVTrackNode::node();
    track->doOneTimeInit();
    track->installedState(&state);
    track->onEnter();
    track->onEnterTransitionDidFinish();
    Ref<QVTrainNode> train = track->trainNode();
    const float startX = train->position().x;
    // Run the plan's first move (the catch-up), at least a second.
    const double run = std::max(1.0, train->catchUpSeconds() + 0.1);
    for (double time = 0; time < run; time += kFrameSeconds)
        CCScheduler::sharedScheduler()->tick(kFrameSeconds);

    platform::setUpTexturedDrawing2D(QVTrackNode::kWidth * kScale, QVTrackNode::kHeight * kScale, 1024);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    track->visit();
    const fs::path png = out / (std::string("qv-trains-") + c.name + ".png");
    int status = 0;
    if (auto written = context.writePNG(png.string()); !written) {
        std::fprintf(stderr, "%s: %s\n", kProgram, written.error().description().c_str());
        status = platform::CommandLine::kFailure;
    }
    // The train's drawn span, and the inner edges of the end caps drawn in front of it, in
    // the strip's points (the sprites stand in pixels of the content scale).
    float trainLeft = 0, trainRight = 0;
    spanOfSprites(*train, trainLeft, trainRight);
    const float perPoint = CC_CONTENT_SCALE_FACTOR();
    trainLeft /= perPoint;
    trainRight /= perPoint;
    std::pair<float, float> capsInner { 0, QVTrackNode::kWidth };
    for (const Ref<CCSprite>& cap : track->tunnelEndCaps()) {
        if (cap->zOrder() <= train->zOrder())
            continue;
        float left = 0, right = 0;
        spanOfSprites(*cap, left, right);
        left /= perPoint;
        right /= perPoint;
        if (left < QVTrackNode::kWidth / 2)
            capsInner.first = std::max(capsInner.first, right);
        else
            capsInner.second = std::min(capsInner.second, left);
    }
    std::printf("%-5s start x %6.1f  after %5.2f s x %6.1f y %4.1f  catch-up %5.2f s steady %7.2f s  %-13s %s%s "
                "scenery x %8.1f  end caps %zu  train from %6.1f to %6.1f  front caps inside %5.1f to %5.1f  png %s\n",
        c.name, double(startX), run, double(train->position().x), double(train->position().y), train->catchUpSeconds(),
        train->steadySeconds(),
        train->trainAnimationName().empty() ? "(no train)" : train->trainAnimationName().c_str(),
        train->beSpeedy() ? "speedy" : "steady", (train->flags() & QVTrainNode::WasPausedNearEnd) ? " near-end" : "",
        double(track->parallaxNode()->position().x), track->tunnelEndCaps().size(), double(trainLeft),
        double(trainRight), double(capsInner.first), double(capsInner.second), png.c_str());
    track->onExit();
    track->cleanup();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::string packText;
    std::string outText = ".";
    CLI::App app(
        "Draws a train screen row at four points of a trip, an idle train and an empty track, headless.", kProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--pack", packText, "A content pack quillvale-content wrote (default: the sample content)");
    app.add_option("--out", outText, "Folder for the PNG files (default .)");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    const bool packed = packText.empty();
    if (packed && (packText = samplepack::packSampleContent(kProgram)).empty())
        return platform::CommandLine::fail(kProgram, "could not pack the sample content (give --pack DIR)");
    const fs::path pack = packText;
    std::error_code ignored;
    fs::create_directories(outText, ignored);

    g_ccContentScaleFactor = kScale;
    auto context = platform::GLContext::createHeadless(
        uint32_t(QVTrackNode::kWidth * kScale), uint32_t(QVTrackNode::kHeight * kScale));
    if (!context)
        return platform::CommandLine::fail(kProgram, "no GL context: " + context.error().description());
    platform::GLCapabilities capabilities = platform::GLCapabilities::probe();
    capabilities.maxTextureSize = std::min<int32_t>(capabilities.maxTextureSize, 2048);
    platform::GLCapabilities::pin(capabilities);
    LResourceCache::setSharedCache(LResourceCache::initWithDiskPath((pack / ".cache").string()));
    if (std::string error; !loadPack(pack, error))
        return platform::CommandLine::fail(kProgram, error);

    auto background = makeRef<QVTrackBackgroundConfig>();
    background->backgroundSpriteName = "Trains_TunnelBackground";
    background->endCapBackSpriteName = "Trains_TunnelPiece2";
    background->endCapFrontSpriteName = "Trains_TunnelPiece";
    background->hillsTexture = (pack / "ui_assets-hd/Trains_Hills.png").string();
    background->tracksTexture = (pack / "ui_assets-hd/Trains_Tracks.png").string();
    int status = 0;
    for (const Case& c : kCases)
        status |= drawCase(c, background, **context, outText);

    CCActionManager::purgeSharedManager();
    CCScheduler::purgeSharedScheduler();
    CCTextureCache::purgeSharedTextureCache();
    LTContextZero(LTContextGetCurrent());
    LResourceCache::setSharedCache(nullptr);
    if (packed)
        fs::remove_all(pack, ignored);
    return status;
}
