/*
 * Turns a small text script into a list of touch and screenshot commands, then replays it against
 * a menu scene. Parsing is strict and stops at the first bad command, so a run starts only from
 * commands that are in frame order and within range. The run drives the director under a manual
 * clock, advances to the frame of each command and feeds touches straight into the GL view. Button
 * blocks do not print; they append to a report shared with the run loop, which prints it after
 * each command. The director is torn down at the end, while the locals those blocks refer to are
 * still alive.
 */
#include "TouchScript.h"
#include "FramePNG.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/CCTouch.h"
#include "view/engine/director/CCTouchSet.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/layers/CCLayerGradient.h"
#include "view/engine/layers/CCScene.h"
#include "view/engine/menus/CCMenu.h"
#include "view/engine/menus/CCMenuItemSprite.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Serves both as the largest y the parser accepts and as the height used to flip y in run(), so
// the two must stay in step.
constexpr float kTouchScreenHeight = 320; // landscape points

// The line number is stored as the error code as well as in the text; load() passes 0 because no
// line has been read yet.
platform::Error scriptError(int line, const std::string& message)
{
    return platform::Error("TouchScriptErrorDomain", line,
        platform::Value::dictionary({ { "NSLocalizedDescription",
            platform::Value(platform::stringWithFormat("line %d: %s", line, message.c_str())) } }));
}

bool isPlainPngName(const std::string& name)
{
    // The length test must come first: with fewer than four characters, size() - 4 would wrap and
    // compare() would throw. The shortest name that passes is like "a.png".
    if (name.size() < 5 || name.size() > 100 || name.compare(name.size() - 4, 4, ".png") != 0 || name[0] == '.')
        return false;
    // Slashes are not in the accepted set, so the name cannot lead out of the output folder. The
    // cast is needed because isalnum is undefined for negative char values.
    return std::all_of(name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'; });
}

struct ButtonStyle {
    const char* name;
    ccColor4B color;
};
constexpr ButtonStyle kButtons[] = {
    { "red", { 220, 40, 40, 255 } },
    { "green", { 40, 200, 60, 255 } },
    { "blue", { 40, 80, 230, 255 } },
};

} // namespace

platform::Expected<TouchScript> TouchScript::parse(const std::string& text)
{
    static const std::map<std::string, TouchScriptCommand::Kind> kinds = {
        { "down", TouchScriptCommand::Kind::Down },
        { "move", TouchScriptCommand::Kind::Move },
        { "up", TouchScriptCommand::Kind::Up },
        { "cancel", TouchScriptCommand::Kind::Cancel },
        { "png", TouchScriptCommand::Kind::Png },
        { "end", TouchScriptCommand::Kind::End },
    };
    TouchScript script;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    uint32_t lastFrame = 0;
    while (std::getline(lines, line)) {
        // Blank and comment-only lines are counted too, so the numbers in errors match the file.
        ++number;
        // Without a '#', find() gives npos and substr() keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        long long frame;
        std::string word;
        if (!(words >> frame))
            continue;
        if (!(words >> word) || !kinds.count(word))
            return scriptError(number, "expected a frame and down, move, up, cancel, png or end");
        // The frame is read as long long and range-checked before the cast, so a negative or huge
        // number cannot wrap into a valid one. Equal frames are allowed, and such commands run in
        // file order.
        if (frame < 0 || frame > 100000 || uint32_t(frame) < lastFrame)
            return scriptError(number, "frames run from 0 to 100000, in order");
        TouchScriptCommand command;
        command.frame = lastFrame = uint32_t(frame);
        command.kind = kinds.at(word);
        command.line = number;
        if (command.kind == TouchScriptCommand::Kind::Png) {
            if (!(words >> command.file) || !isPlainPngName(command.file))
                return scriptError(number, "png needs a plain file name ending in .png");
        } else if (command.kind != TouchScriptCommand::Kind::End) {
            // The edges count as on screen: 480 and 320 are accepted.
            if (!(words >> command.x >> command.y) || command.x < 0 || command.y < 0 || command.x > 480
                || command.y > kTouchScreenHeight)
                return scriptError(number, "a touch needs x and y on the 480 x 320 screen");
        }
        // Anything left after the expected words is an error, so "5 end now" fails on "now".
        if (words >> word)
            return scriptError(number, "unexpected '" + word + "'");
        script.m_commands.push_back(std::move(command));
    }
    return script;
}

platform::Expected<TouchScript> TouchScript::load(const std::filesystem::path& path)
{
    std::ifstream file(path);
    if (!file)
        return scriptError(0, "cannot read " + path.string());
    std::stringstream text;
    // An empty file inserts nothing, which leaves the text empty; parse() then returns a script
    // without commands.
    text << file.rdbuf();
    return parse(text.str());
}

namespace {

// The button blocks keep references to all three arguments, so these must outlive the scene.
// frameNow is a reference so that a block reports the frame of the press, not the value at build
// time.
Ref<CCScene> buildScene(uint32_t& frameOfActivation, std::vector<std::string>& report, const uint32_t& frameNow)
{
    Ref<CCScene> scene = CCScene::node();
    // Night blue at the top to amber at the bottom, and a panel for corner probes.
    scene->addChild_z(CCLayerGradient::layerWithColor_fadingTo(ccc4(30, 30, 120, 255), ccc4(200, 120, 40, 255)), -10);
    Ref<CCLayerColor> panel = CCLayerColor::layerWithColor_width_height(ccc4(240, 240, 240, 255), 200, 120);
    panel->setPosition(ccp(20, 20));
    scene->addChild_z(panel, -5);

    std::vector<Ref<CCMenuItem>> items;
    for (const ButtonStyle& button : kButtons) {
        std::string name = button.name;
        items.push_back(CCMenuItemSprite::itemFromNormalSprite_selectedSprite_block(
            CCLayerColor::layerWithColor_width_height(button.color, 80, 50),
            CCLayerColor::layerWithColor_width_height(ccc4(255, 255, 255, 255), 80, 50),
            [&report, &frameNow, &frameOfActivation, name](platform::Object*) {
                frameOfActivation = frameNow;
                report.push_back(platform::stringWithFormat("frame %u: activated %s", frameNow, name.c_str()));
            }));
    }
    Ref<CCMenu> menu = CCMenu::menuWithItems(items);
    menu->alignItemsHorizontallyWithPadding(20);
    // Three 80-point buttons and two 20-point gaps make 280 points, centred on 240. In script
    // coordinates, with y down, the row spans y 75..125.
    menu->setPosition(ccp(240, 220)); // buttons span x 100..380, y 195..245 (y up)
    scene->addChild_z(menu, 10);
    return scene;
}

} // namespace

int TouchScript::run(const std::filesystem::path& output) const
{
    platform::ManualClock clock;
    // The override is declared after the clock, so it is destroyed first and never outlives it.
    platform::Clock::ScopedOverride virtualTime(clock);
    auto* director = static_cast<CCDirectorIOS*>(CCDirector::lorvexDirector());
    if (!director->openGLView()) {
        std::fprintf(stderr, "qv-scene: no GL view\n");
        CCDirector::setSharedDirector(nullptr);
        return 1;
    }
    director->enableRetinaDisplay(true);
    uint32_t frameNow = 0, lastActivation = 0;
    std::vector<std::string> report;
    director->runWithScene(buildScene(lastActivation, report, frameNow));

    EAGLView& view = *director->openGLView();
    platform::RunLoop& loop = platform::RunLoop::main();
    auto runTo = [&](uint32_t frame) {
        loop.runUntil([&] { return director->totalFrames() >= frame; });
        frameNow = frame;
    };
    uint32_t base = director->totalFrames(); // the layout drew frames before the run
    Ref<CCTouch> finger;
    int status = 0;
    for (const TouchScriptCommand& command : m_commands) {
        runTo(base + command.frame);
        // runTo() leaves the absolute count here, but the report needs script frames: with base 3
        // and command frame 10 it runs to 13 and prints 10.
        frameNow = command.frame;
        // Script y runs down and scene y runs up, so 100 becomes 220 before the conversion to view
        // coordinates.
        CGPoint ui = director->convertToUI(ccp(command.x, kTouchScreenHeight - command.y));
        double now = clock.now();
        switch (command.kind) {
        case TouchScriptCommand::Kind::Down:
            finger = CCTouch::touchWithLocation_timestamp(ui, now);
            view.touchesBegan_withEvent(CCTouchSet { finger }, nullptr);
            break;
        case TouchScriptCommand::Kind::Move:
        case TouchScriptCommand::Kind::Up:
        case TouchScriptCommand::Kind::Cancel: {
            if (!finger) {
                std::fprintf(stderr, "qv-scene: line %d: no finger is down\n", command.line);
                status = 1;
                break;
            }
            finger->moveToLocation_timestamp(ui, now);
            if (command.kind == TouchScriptCommand::Kind::Move) {
                finger->setPhase_timestamp(CCTouchPhase::Moved, now);
                view.touchesMoved_withEvent(CCTouchSet { finger }, nullptr);
                break;
            }
            // Relies on the move leaving finger empty, so that a further move, up or cancel
            // without a new down is reported as an error.
            Ref<CCTouch> lifted = std::move(finger);
            bool ended = command.kind == TouchScriptCommand::Kind::Up;
            lifted->setPhase_timestamp(ended ? CCTouchPhase::Ended : CCTouchPhase::Cancelled, now);
            if (ended)
                view.touchesEnded_withEvent(CCTouchSet { lifted }, nullptr);
            else
                view.touchesCancelled_withEvent(CCTouchSet { lifted }, nullptr);
            break;
        }
        case TouchScriptCommand::Kind::Png: {
            std::filesystem::path path = output / command.file;
            // A failed screenshot sets the exit status, but the remaining commands still run.
            platform::Expected<platform::GLImage> frame = director->readFrame();
            platform::Expected<void> written = toolsupport::writeFramePNG(frame, path.string());
            if (written) {
                report.push_back(platform::stringWithFormat("frame %u: wrote %s", command.frame, path.c_str()));
            } else {
                std::fprintf(stderr, "qv-scene: %s\n", written.error().description().c_str());
                status = 1;
            }
            break;
        }
        case TouchScriptCommand::Kind::End:
            break;
        }
        for (const std::string& line : report)
            std::printf("%s\n", line.c_str());
        report.clear();
    }
    std::printf("qv-scene: %u frames at 60 fps of virtual time\n", director->totalFrames() - base);
    director->end();
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    return status;
}
