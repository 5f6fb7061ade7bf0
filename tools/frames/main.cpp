// qv-frames: the UI library's style-drawn frames seen whole, headless, in virtual time.
//
//   qv-frames [--out DIR] [--script FILE] [--lang CODE]
//
// writes to DIR (default "."):
//   gallery.png          every outline, border, bevel, gradient, shine, shadow, grey and
//                        pressed look, the 26 text styles, progress bars, timers, pills,
//                        badges (7, 42, 0), the speech bubble, the presets, the shadow views
//   gallery-CODE.png     the same in language CODE (default zh-Hans), which the decorative
//                        fonts cannot show: the system-font fallback
//   NAME.png             for each "png NAME" line of the run script, which presses an OK
//                        button that grows to 110 % (the built-in script by default)
//   anim-SECONDS.png     the five frame animation kinds and a progress bar sampled at their
//                        key times
// and prints, one a line, "<seconds> <who> <call>": the button's touches and the frame's
// scale at each PNG, then every animation delegate, stop target and progress delegate call
// in the order they came. The run script is the device's (platform::RunScript); this probe
// plays its touch lines (down, move, up, cancel), "png NAME" and "end", and refuses the
// others naming their line. Images come from the bundle
// ($QUILLVALE_BUNDLE, as quillvale-content --bundle writes it). The device profile
// comes from QUILLVALE_DEVICE. Exits 0 on success, 1 when the script, GL or a PNG fails
// (the reason on standard error), 2 on wrong usage.

#include "FrameRun.h"
#include "Gallery.h"

#include "base/core/QVGameUtilities.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LProgressFrame.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace platform;

namespace {

constexpr const char* kProgram = "qv-frames";

constexpr const char* kPressScript = R"(# press the OK button (grows to 110 % in 0.06 s), hold, release
0.10 down 1 240 160
0.10 png press-0.00
0.13 png press-0.03
0.16 png press-0.06
0.40 up 1 240 160
0.43 png release-0.03
0.50 png release-0.10
0.60 end
)";

int fail(const std::string& message)
{
    return CommandLine::fail(kProgram, message);
}

// Prints what an animation's delegate and stop target hear.
class AnimationWitness final : public LFrameAnimationDelegate {
public:
    explicit AnimationWitness(std::string name)
        : m_name(std::move(name))
    {
    }
    void animationPhaseDidStop_atPhase_withUserInfo(LFrame&, int32_t phase, const Ref<Object>&) override
    {
        printCall(m_name, stringWithFormat("delegate: phase %d stopped", phase));
    }
    void stopped(const Ref<Object>&, bool finished)
    {
        printCall(m_name, finished ? "stop target: finished YES" : "stop target: finished NO");
    }

private:
    std::string m_name;
};

class ProgressWitness final : public LProgressFrameDelegate {
public:
    void progressBarDidFill_withUserInfo(LProgressFrame& bar, Object*) override
    {
        printCall("progress", stringWithFormat("delegate: level filled, progress %.2f", double(bar.progress())));
    }
    void progressBarAnimationFinished_withUserInfo(LProgressFrame& bar, Object*) override
    {
        printCall("progress", stringWithFormat("delegate: finished at %.2f", double(bar.progress())));
    }
};

float presentedScale(LFrame& frame)
{
    return frame.layer().presentationValueForKeyPath("transform.scale.x").floatValue();
}

int writeGalleries(const std::string& outDir, const std::string& language)
{
    float scale = Screen::mainScreen().scale();
    auto camera = FrameCamera::make({ kGalleryWidth, kGalleryHeight }, scale);
    if (!camera)
        return fail("no GL context: " + camera.error().description());
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // A second process in another language, in this one: the style table and the
            // language are read anew.
            ::setenv("LANGUAGE", language.c_str(), 1);
            QVGameUtilities::reset();
            LFrameTextStyles::reset();
        }
        bool friendly = QVGameUtilities::languageIsFontFriendly();
        std::string title = stringWithFormat(
            "Quillvale frames - language %@%@", QVGameUtilities::language(), friendly ? "" : " (system font fallback)");
        Ref<Window> gallery = makeGallery(title, friendly);
        gallery->makeKeyAndVisible();
        runUntil(runSeconds());
        std::string path = outDir + (pass == 0 ? "/gallery.png" : "/gallery-" + language + ".png");
        if (auto shot = camera->shoot(*gallery, path); !shot)
            return fail("cannot write " + path + ": " + shot.error().description());
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}

int pressButton(const std::string& outDir, const FramesScript& script)
{
    float scale = Screen::mainScreen().scale();
    auto camera = FrameCamera::make({ 480, 320 }, scale);
    if (!camera)
        return fail("no GL context: " + camera.error().description());
    auto window = makeRef<Window>(Rect::make(0, 0, 480, 320));
    window->setBackgroundColor(Color { 0.17f, 0.24f, 0.31f, 1 });
    auto frame = makeRef<LFrame>(Rect::make(180, 130, 120, 60));
    LFramePresets::setupAsOKFrame(*frame);
    window->addSubview(*frame);
    LButton& button = LFramePresets::addSimpleButton(*frame);
    button.expandScale = 110;
    button.clickSound = 2;
    button.addBlock_forControlEvents(
        [](Control&, Event*) { printCall("button", "touch down"); }, ControlEventTouchDown);
    button.addBlock_forControlEvents(
        [](Control&, Event*) { printCall("button", "touch up inside: click sound 2"); }, ControlEventTouchUpInside);
    window->makeKeyAndVisible();
    double start = runSeconds();
    setCallOrigin(start);
    FramesScript run = script;
    // Every 60th of a second and every moment the script names.
    std::vector<double> moments;
    for (int frameNumber = 0; frameNumber / 60.0 <= run.end + 1e-9; ++frameNumber)
        moments.push_back(frameNumber / 60.0);
    for (const auto& [at, name] : run.pngs)
        moments.push_back(at);
    for (const DeviceEvent& touch : run.touches)
        moments.push_back(touch.time);
    std::sort(moments.begin(), moments.end());
    size_t nextPng = 0;
    auto pngs = run.pngs;
    std::stable_sort(pngs.begin(), pngs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (double t : moments) {
        runUntil(start + t);
        run.playTouchesUntil(t + 1e-9, *window);
        runUntil(start + t);
        while (nextPng < pngs.size() && pngs[nextPng].first <= t + 1e-9) {
            std::string path = outDir + "/" + pngs[nextPng].second + ".png";
            if (auto shot = camera->shoot(*window, path); !shot)
                return fail("cannot write " + path + ": " + shot.error().description());
            printCall("button",
                stringWithFormat("%@: scale %.3f%@ -> %@", pngs[nextPng].second, double(presentedScale(*frame)),
                    frame->drawButtonHighlight ? ", highlighted" : "", path));
            ++nextPng;
        }
    }
    return 0;
}

int animateFrames(const std::string& outDir)
{
    float scale = Screen::mainScreen().scale();
    auto camera = FrameCamera::make({ 640, 240 }, scale);
    if (!camera)
        return fail("no GL context: " + camera.error().description());
    auto window = makeRef<Window>(Rect::make(0, 0, 640, 240));
    window->setBackgroundColor(Color { 0.17f, 0.24f, 0.31f, 1 });
    struct Kind {
        int32_t type;
        const char* name;
        float duration;
        int32_t from, to, alphaFrom, alphaTo;
    };
    const Kind kinds[] = {
        { 1, "1 ease", 0.5f, 50, 100, 30, 100 },
        { 2, "2 bounce", 0.6f, 80, 100, 100, 100 },
        { 3, "3 shake", 0.9f, 100, 100, 100, 100 },
        { 4, "4 pop", 0.25f, 100, 120, 100, 100 },
        { 5, "5 linear", 0.5f, 100, 60, 100, 40 },
        { 1, "cut by 0", 1.0f, 100, 150, 100, 100 },
    };
    std::vector<Ref<LFrame>> frames;
    std::vector<Ref<AnimationWitness>> witnesses;
    std::vector<Ref<LFrameAnimationContext>> contexts;
    float x = 20;
    for (const Kind& kind : kinds) {
        auto frame = makeRef<LFrame>(Rect::make(x, 40, 80, 50));
        LFramePresets::setupAsBadgeFrame(*frame, Color { 0.85f, 0.3f, 0.45f, 1 });
        frame->textStyle = 2;
        frame->setText(kind.name);
        window->addSubview(*frame);
        auto witness = makeRef<AnimationWitness>(stringWithFormat("type %@", kind.name));
        auto context = LFrameAnimationContext::context();
        context->type = kind.type;
        context->duration = kind.duration;
        context->sourceScale = kind.from;
        context->destScale = kind.to;
        context->sourceAlpha = kind.alphaFrom;
        context->destAlpha = kind.alphaTo;
        context->animationDelegate = witness;
        context->stopTarget = witness;
        context->stopAction = LStopAction::of(&AnimationWitness::stopped);
        frames.push_back(frame);
        witnesses.push_back(witness);
        contexts.push_back(context);
        x += 100;
    }
    auto bar = makeRef<LProgressFrame>(Rect::make(20, 150, 600, 30));
    bar->setCornerRadius(8);
    bar->borderWidth = 2;
    bar->borderColor = whiteColor();
    bar->setFrameBackgroundColor(Color { 0.1f, 0.1f, 0.1f, 1 });
    bar->progressColor = Color { 0.3f, 0.8f, 0.35f, 1 };
    bar->progressTopColor = Color { 0.6f, 1, 0.6f, 1 };
    bar->progressBottomColor = Color { 0.1f, 0.55f, 0.2f, 1 };
    bar->progressGradientEnd = 1;
    bar->setupAsType(1);
    bar->setProgress(0.5f);
    auto progressWitness = makeRef<ProgressWitness>();
    bar->delegate = progressWitness;
    window->addSubview(*bar);
    window->makeKeyAndVisible();

    double start = runSeconds();
    setCallOrigin(start);
    printCall("progress", "animate 0.50 -> 2.30 (legs of 0.9 s, 1.8 s, 0.54 s)");
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i]->animateWithContext(*contexts[i]);
    bar->animateToProgress_withUserInfo(2.3f, nullptr);
    const double samples[] = { 0, 0.15, 0.25, 0.3, 0.45, 0.5, 0.6, 0.9, 1.25, 1.5, 2.7, 3.3 };
    for (double t : samples) {
        runUntil(start + t);
        if (std::abs(t - 0.3) < 1e-9) {
            auto cut = LFrameAnimationContext::context(); // kind 0: stops the running one
            printCall("type cut by 0", "animate with kind 0");
            frames.back()->animateWithContext(*cut);
        }
        std::string line;
        for (size_t i = 0; i < frames.size(); ++i)
            line += stringWithFormat("%@%.2f/%.2f", i ? "  " : "", double(presentedScale(*frames[i])),
                double(frames[i]->layer().presentationState().opacity));
        printCall("sample", "scale/alpha " + line);
        std::string path = stringWithFormat("%@/anim-%.2f.png", outDir, t);
        if (auto shot = camera->shoot(*window, path); !shot)
            return fail("cannot write " + path + ": " + shot.error().description());
    }
    runUntil(start + 3.6);
    for (size_t i = 0; i < frames.size(); ++i)
        if (!frames[i]->layer().transform().isIdentity() && contexts[i]->destScale == 100)
            return fail(stringWithFormat("frame %@ did not come to rest", kinds[i].name));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string outDir = ".", scriptPath, language = "zh-Hans";
    CLI::App app { "The UI library's frames: galleries, a pressed button and frame animations, headless", kProgram };
    CommandLine::addStandardFlags(app);
    app.add_option("--out", outDir, "folder for the PNGs");
    app.add_option("--script", scriptPath, "run script pressing the button (default: the built-in one)");
    app.add_option("--lang", language, "language of the second gallery (default zh-Hans)");
    if (std::optional<int> status = CommandLine::parse(app, argc, argv))
        return *status;
    if (language.empty() || language.size() > 16 || language.find('/') != std::string::npos)
        return fail("not a language code: " + language);

    std::string text = kPressScript, name = "built-in script";
    if (!scriptPath.empty()) {
        auto read = readTextFile(scriptPath);
        if (!read)
            return fail("cannot read " + scriptPath + ": " + read.error().localizedDescription());
        text = *read;
        name = scriptPath;
    }
    auto script = FramesScript::parse(text, name);
    if (!script)
        return fail(script.error().localizedDescription());
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error)
        return fail("cannot make " + outDir + ": " + error.message());

    Clock::ScopedOverride useClock(runClock());
    if (int status = pressButton(outDir, *script))
        return status;
    if (int status = animateFrames(outDir))
        return status;
    return writeGalleries(outDir, language);
}
