/*
 * Builds and drives the stage that scenes run on. HudRun::make() puts a manual clock in force,
 * then sets up the optional resource cache, the GL view, the window, the overlay and the scene
 * layer; the destructor takes them down. In between, a scene calls beginScene(), steps time with
 * runTo(), captures with png() and finishes with endScene(). Scene time is the clock minus
 * m_start, so each beginScene() restarts it at 0 while the clock itself runs on.
 */
#include "HudRun.h"
#include "FramePNG.h"

#include "base/network/resources/LImageCache.h"
#include "base/network/resources/LResourceCache.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/layers/CCScene.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LInvisibleView.h"
#include "view/world/director/LGDirector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// Codes in use: 1 the output folder, 2 the GL view, 3 the director, 4 writing the PNG.
platform::Error hudError(int64_t code, const std::string& text)
{
    return platform::Error("HudRunErrorDomain", code,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(text) } }));
}

// The stage's engine screen: a plain ground of one colour under the scene's nodes.
class HudStageController final : public LGEngineViewController {
public:
    void loadScene() override
    {
        // The base class goes first: scene() and the view's size are needed for the ground.
        LGEngineViewController::loadScene();
        CGSize size = view()->bounds().size;
        scene()->addChild(CCLayerColor::layerWithColor_width_height(ccc4(92, 140, 84, 255), size.width, size.height));
    }
};

} // namespace

platform::Expected<std::unique_ptr<HudRun>> HudRun::make(const std::string& outDir, const std::string& packDir)
{
    std::unique_ptr<HudRun> run(new HudRun());
    run->m_override = std::make_unique<platform::Clock::ScopedOverride>(run->m_clock);
    run->m_outDir = outDir;
    // create_directories() also returns false when the folder already exists, so only the error
    // code tells a failure.
    if (std::error_code error; !std::filesystem::create_directories(outDir, error) && error)
        return hudError(1, outDir + ": " + error.message());
    if (!packDir.empty()) {
        // The pack's files are read where they are, as a bundle's are.
        Ref<LResourceCache> cache
            = LResourceCache::initWithDiskPath(platform::Paths::join(platform::Paths::dataRoot(), "hud-resources"));
        cache->addResourcesFromBundle(std::filesystem::absolute(packDir).string());
        cache->updateCacheContents();
        LResourceCache::setSharedCache(cache);
        run->m_hasPack = true;
    }
    LGDirector* director = LGDirector::lorvexDirector();
    if (!director->openGLView()) {
        CCDirector::setSharedDirector(nullptr);
        return hudError(2, "no OpenGL ES 1 view could be made (see the log)");
    }
    run->m_window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
    run->m_window->makeKeyAndVisible();
    run->m_controller = makeRef<HudStageController>();
    run->m_window->setRootViewController(run->m_controller.get());
    // Touches between the scene's views go on to the GL view.
    run->m_overlay = makeRef<LInvisibleView>(run->m_window->bounds());
    run->m_controller->view()->addSubview(*run->m_overlay);
    run->m_layer = CCNode::node();
    // z 1 keeps the scenes' nodes above the ground, which loadScene() adds without a z.
    run->m_controller->scene()->addChild_z(run->m_layer, 1);
    // The first frames put the scene on stage.
    run->m_start = run->m_clock.now();
    run->runTo(0.05);
    return run;
}

HudRun::~HudRun()
{
    m_window->setRootViewController(nullptr);
    m_controller = nullptr;
    if (CCDirector* director = CCDirector::currentDirector())
        director->end();
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    if (m_hasPack)
        LResourceCache::setSharedCache({});
}

CCNode& HudRun::sceneLayer()
{
    return *m_layer;
}

void HudRun::beginScene(const std::string& name)
{
    m_scene = name;
    m_start = m_clock.now();
    std::printf("== %s\n", name.c_str());
}

void HudRun::endScene()
{
    // Walks a copy, since removing a view changes the overlay's own list.
    for (const Ref<platform::View>& view : std::vector<Ref<platform::View>>(m_overlay->subviews()))
        view->removeFromSuperview();
    m_layer->removeAllChildrenWithCleanup(true);
    runTo(now() + 0.05);
}

double HudRun::now() const
{
    return m_clock.now() - m_start;
}

void HudRun::runTo(double seconds, platform::TouchScript* script)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    // Whole frames of 1/60 s, then the last part of one, so every scene sees the same
    // frames whatever ran before it.
    for (;;) {
        // The next frame boundary, or the target if that comes first. From 0.70 to 0.72 the stops
        // are 43/60 = 0.7167 and 0.72; the next call goes on at 44/60 = 0.7333, back on the grid.
        // The 1e-6 stops a time rounded just below a boundary from giving that boundary again.
        double time = std::min(std::floor(now() * 60 + 1e-6) / 60 + 1.0 / 60, seconds);
        // Touches go in before the loop runs up to the frame, so that frame already sees them.
        if (script)
            script->playUntil(time, *m_window);
        loop.runUntilDate(m_start + time + 1e-9);
        if (time >= seconds)
            return;
    }
}

platform::Expected<void> HudRun::png(const std::string& name)
{
    // The cast also gives null when there is no current director.
    auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::currentDirector());
    if (!director)
        return hudError(3, "no director");
    std::string path = m_outDir + "/qv-hud-" + name + ".png";
    auto image = director->readFrame();
    auto written = toolsupport::writeFramePNG(image, path);
    if (!written)
        return hudError(4, path + ": " + written.error().description());
    print(platform::stringWithFormat("png %@ (%u x %u)", path, image->width, image->height));
    return {};
}

void HudRun::print(const std::string& line) const
{
    std::printf("%.2f %s\n", now(), line.c_str());
}
