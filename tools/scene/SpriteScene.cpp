/*
 * Paints a small sprite sheet, writes it with its frame and animation lists, loads them through
 * the engine's caches and animates the same set of sprites twice side by side. The left half
 * consists of sprites that draw themselves; the right half puts equal sprites under one batch
 * node, so the halves can be compared. Frames must be loaded before the animations that name them,
 * and both after the GL context exists. The scheduler is then ticked in fixed steps and selected
 * frames are saved. At the end the tree goes first, then the caches.
 */
#include "SpriteScene.h"

#include "SceneDrawing.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/Image.h"
#include "view/engine/actions/CCActionManager.h"
#include "view/engine/actions/CCAnimate.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCRotateBy.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/engine/nodes/CCScheduler.h"
#include "view/engine/sprites/CCAnimationCache.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/sprites/CCSpriteBatchNode.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float kSpriteSceneWidth = 480, kSpriteSceneHeight = 320; // points; pixels are twice that
constexpr int kSheetCell = 32; // pixels
// Four cells of 32 pixels fill the 128 pixel wide sheet exactly. fillSpriteHalf counts on four
// too, in its list of names and its `% 4`.
constexpr int kPetFrames = 4;

// A pet of frame `i`: a body that squashes as it hops, an eye, a tail that swings.
void paintPetFrame(std::vector<uint8_t>& sheet, int sheetWidth, int originX, int originY, int i, bool turned)
{
    // Half a sine wave: 0, 0.71, 1 and 0.71 for frames 0 to 3. A fifth frame would be back at 0,
    // so the animation loops without a jump.
    float hop = std::sin(float(i) / kPetFrames * 3.14159f);
    for (int y = 0; y < kSheetCell; ++y) {
        for (int x = 0; x < kSheetCell; ++x) {
            // Rows grow downwards, so subtracting lifts the body: its centre is at row 20 on the
            // ground and row 14 at the top of the hop.
            float cx = float(x) - 16, cy = float(y) - (20 - 6 * hop);
            // An ellipse test, below 1 inside. The half width stays 12 while the half height
            // shrinks from 9 to 7 at the top of the hop.
            float body = (cx * cx) / (12.0f * 12.0f) + (cy * cy) / ((9.0f - 2 * hop) * (9.0f - 2 * hop));
            float ex = float(x) - 21, ey = float(y) - (16 - 6 * hop);
            bool eye = ex * ex + ey * ey < 4;
            // A bar in the six leftmost columns, within 2 pixels of a centre line that rises with
            // the hop and swings with the cosine: about row 26 in frame 0 and row 14 in frame 3.
            bool tail = x < 6 && std::abs(float(y) - (22 - 6 * hop + 4 * std::cos(float(i)))) < 2;
            uint8_t r = 0, g = 0, b = 0, a = 0;
            // The eye lies inside the body, so it is tested first or it would be painted over.
            // Pixels matching nothing are written as transparent black.
            if (eye) {
                r = g = b = 20, a = 255;
            } else if (body < 1 || tail) {
                // The colour shifts from frame to frame, red 230, 200, 170, 140 and green 140,
                // 160, 180, 200, so frames can be told apart in the picture.
                r = uint8_t(230 - 30 * i), g = uint8_t(140 + 20 * i), b = 60, a = 255;
            }
            // A turned frame is stored rotated by 90 degrees, as sheet packers do.
            int sx = turned ? originX + (kSheetCell - 1 - y) : originX + x;
            // The turn is clockwise: the top left pixel (0, 0) lands at (31, 0) and the top right
            // one (31, 0) at (31, 31). The cell is square, so a turned frame stays within its own
            // cell.
            int sy = turned ? originY + x : originY + y;
            uint8_t* pixel = &sheet[(size_t(sy) * sheetWidth + sx) * 4];
            pixel[0] = r, pixel[1] = g, pixel[2] = b, pixel[3] = a;
        }
    }
}

// Writes the sheet (pets.png), its frame list (pets.plist, format 2 with one rotated
// frame) and its animation list (pets-animations.plist); returns the folder.
platform::Expected<std::string> writeSpriteAssets()
{
    std::string folder = platform::Paths::join(platform::Paths::temporaryDirectory(), "qv-scene-sprites");
    if (auto made = platform::createDirectories(folder); !made)
        return made.error();
    // Two rows of cells: the four pet frames fill the first, and the second holds the pet that the
    // trimmed frame is cut from.
    const int width = 128, height = 64;
    std::vector<uint8_t> sheet(size_t(width) * height * 4, 0);
    std::string frames;
    std::string names;
    for (int i = 0; i < kPetFrames; ++i) {
        // One turned frame is enough to take the loader through its rotated case next to the plain
        // one.
        bool turned = i == 2;
        int x = i * kSheetCell, y = 0;
        paintPetFrame(sheet, width, x, y, i, turned);
        frames += "<key>pet_" + std::to_string(i) + "</key><dict><key>frame</key><string>{{" + std::to_string(x) + ","
            + std::to_string(y) + "},{32,32}}</string><key>offset</key><string>{0,0}</string><key>rotated</key>"
            + (turned ? "<true/>" : "<false/>") + "<key>sourceSize</key><string>{32,32}</string></dict>";
        // The order of the names is the playing order of the "hop" animation.
        names += "<string>pet_" + std::to_string(i) + "</string>";
    }
    // A trimmed frame: a crop of the first pet in the second row, offset from the centre.
    paintPetFrame(sheet, width, 0, 32, 0, false);
    // The crop covers columns 12 to 31 and rows 4 to 19 of its cell, so its centre is (22, 12)
    // against the cell's (16, 16). That is 6 to the right and 4 up, and offsets count y upwards,
    // hence {6,4}.
    frames += "<key>pet_head</key><dict><key>frame</key><string>{{12,36},{20,16}}</string><key>offset</key>"
              "<string>{6,4}</string><key>rotated</key><false/><key>sourceSize</key><string>{32,32}</string></dict>";
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    std::string frameList = header + "<key>frames</key><dict>" + frames
        + "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
          "<string>pets.png</string></dict></dict></plist>\n";
    // Four frames of 0.125 seconds make one hop last half a second, or 30 ticks.
    std::string animationList = header + "<key>animations</key><dict><key>hop</key><dict><key>frames</key><array>"
        + names + "</array><key>delay</key><real>0.125</real></dict></dict></dict></plist>\n";

    // The pixels are moved into the image, so all painting has to be done by now.
    auto png = platform::Image(width, height, std::move(sheet)).pngData();
    if (!png)
        return png.error();
    if (auto written = platform::writeFileAtomically(platform::Paths::join(folder, "pets.png"), *png); !written)
        return written.error();
    if (auto written = platform::writeFileAtomically(platform::Paths::join(folder, "pets.plist"), frameList); !written)
        return written.error();
    if (auto written
        = platform::writeFileAtomically(platform::Paths::join(folder, "pets-animations.plist"), animationList);
        !written)
        return written.error();
    return folder;
}

// One half of the screen: a row of still frames, a spinning one, and the animated pet.
void fillSpriteHalf(CCNode& parent, float left)
{
    // `parent` may be a plain node or a batch node. A batch node takes only sprites that use its
    // own texture, which holds here because all the frames come from the one sheet.
    const char* still[] = { "pet_0", "pet_1", "pet_2", "pet_3", "pet_head" };
    for (int i = 0; i < 5; ++i) {
        Ref<CCSprite> sprite = CCSprite::spriteWithSpriteFrameName(still[i]);
        if (!sprite)
            continue;
        sprite->setPosition(ccp(left + 24 + 40 * float(i), 270));
        parent.addChild(sprite);
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 6; ++column) {
            // Adding the row shifts the sequence by one from line to line: row 0 starts with
            // pet_0, row 1 with pet_1.
            Ref<CCSprite> sprite = CCSprite::spriteWithSpriteFrameName("pet_" + std::to_string((row + column) % 4));
            sprite->setPosition(ccp(left + 30 + 36 * float(column), 200 - 40 * float(row)));
            // Going down, the rows grow (0.6, 0.75, 0.9) and fade (255, 215, 175), and odd columns
            // are mirrored. The row is also the z order, so lower rows are drawn over higher ones.
            sprite->setScale(0.6f + 0.15f * float(row));
            sprite->setFlipX(column % 2 == 1);
            sprite->setOpacity(uint8_t(255 - 40 * row));
            parent.addChild_z(sprite, row);
        }
    }
    Ref<CCSprite> spinner = CCSprite::spriteWithSpriteFrameName("pet_1");
    spinner->setPosition(ccp(left + 60, 50));
    // A full turn takes 2 seconds, so 30 frames turn it by 90 degrees.
    spinner->runAction(CCRepeatForever::actionWithAction(CCRotateBy::actionWithDuration_angle(2, 360)));
    parent.addChild(spinner);
    Ref<CCSprite> hopper = CCSprite::spriteWithSpriteFrameName("pet_0");
    hopper->setPosition(ccp(left + 170, 50));
    hopper->setScale(2);
    // Without the animation the hopper is still added and simply stands on its first frame.
    if (Ref<CCAnimation> hop = CCAnimationCache::sharedAnimationCache()->animationByName("hop"))
        hopper->runAction(CCRepeatForever::actionWithAction(CCAnimate::actionWithAnimation(hop)));
    parent.addChild(hopper);
}

} // namespace

int runSpriteScene(const std::filesystem::path& output, int frames)
{
    g_ccContentScaleFactor = 2;
    CCEngineRenderingServices::install();
    auto created
        = platform::GLContext::createHeadless(uint32_t(kSpriteSceneWidth * 2), uint32_t(kSpriteSceneHeight * 2));
    if (!created) {
        std::fprintf(stderr, "qv-scene: no GL context: %s\n", created.error().description().c_str());
        return 1;
    }
    Ref<platform::GLContext> context = *created;
    auto folder = writeSpriteAssets();
    if (!folder) {
        std::fprintf(stderr, "qv-scene: cannot write the sprite assets: %s\n", folder.error().description().c_str());
        return 1;
    }
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(platform::Paths::join(*folder, "pets.plist"));
    // The animation list refers to frames by name, so the frame list has to be in its cache
    // already.
    CCAnimationCache::sharedAnimationCache()->addAnimationsWithFile(
        platform::Paths::join(*folder, "pets-animations.plist"));
    // Serves as the check that the list was loaded, and later supplies the sheet's texture for the
    // batch node.
    Ref<CCSpriteFrame> first = CCSpriteFrameCache::sharedSpriteFrameCache()->existingSpriteFrameByName("pet_0");
    if (!first) {
        std::fprintf(stderr, "qv-scene: the sprite-frame list did not load\n");
        return 1;
    }

    setUpEngineSceneDrawing(kSpriteSceneWidth * 2, kSpriteSceneHeight * 2);

    int written = 0;
    {
        Ref<CCNode> root = CCNode::node();
        Ref<CCNode> selfDrawn = CCNode::node();
        fillSpriteHalf(*selfDrawn, 0);
        root->addChild(selfDrawn);
        Ref<CCSpriteBatchNode> batch = CCSpriteBatchNode::batchNodeWithTexture(Ref<CCTexture2D>(first->texture()));
        fillSpriteHalf(*batch, kSpriteSceneWidth / 2);
        root->addChild(batch);
        // Actions stay paused until their node has entered a scene, so this comes before the first
        // tick.
        root->onEnter();
        root->onEnterTransitionDidFinish();

        for (int frame = 1; frame <= frames; ++frame) {
            CCScheduler::sharedScheduler()->tick(1.0f / 60);
            glClearColor(0.35f, 0.55f, 0.35f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glLoadIdentity();
            root->visit();
            // Saves the first frame, each fifteenth and the last; 40 frames give PNGs for 1, 15,
            // 30 and 40.
            if (frame == 1 || frame % 15 == 0 || frame == frames) {
                std::filesystem::path png = output / ("qv-scene-sprites-" + std::to_string(frame) + ".png");
                if (auto result = context->writePNG(png.string()); !result) {
                    std::fprintf(stderr, "qv-scene: %s\n", result.error().description().c_str());
                    return 1;
                }
                ++written;
            }
        }
        // With all the still frames found, the batch count is 5 + 18 + 1 + 1 = 25.
        std::printf("qv-scene: %d sprite frames drawn (self-drawn left, %u in one batch node right); %d PNGs in %s\n",
            frames, batch->descendants()->count(), written, output.c_str());
        // Stops the actions still running forever; the end of the block then releases the tree
        // before the purges.
        root->onExit();
        root->cleanup();
    }
    // Users go before what they use: actions before the scheduler that drives them, animations
    // before the frames they hold, and frames before their textures.
    CCActionManager::purgeSharedManager();
    CCScheduler::purgeSharedScheduler();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCTextureCache::purgeSharedTextureCache();
    return 0;
}
