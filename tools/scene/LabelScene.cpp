/*
 * Builds one tree of label nodes and draws it once into a headless GL frame, which is saved as a
 * PNG. The run function sets the content scale, opens the context, has the label assets written,
 * sets up the drawing state, and only then builds the tree, since the labels need all of these.
 * Positions are in points with y growing upwards, while the outlined text is rasterised in pixels
 * and turned into a texture by hand. The tree is released before the shared caches are purged, and
 * the context outlives both.
 */
#include "LabelScene.h"

#include "ColorQuadNode.h"
#include "LabelAssets.h"

#include "SceneDrawing.h"
#include "platform/foundation/Paths.h"
#include "platform/gl/GL.h"
#include "platform/gl/GLContext.h"
#include "platform/graphics/TextEngine.h"
#include "view/engine/director/CCEngineRenderingServices.h"
#include "view/engine/labels/CCLabelAtlas.h"
#include "view/engine/labels/CCLabelBMFont.h"
#include "view/engine/labels/CCLabelTTF.h"
#include "view/engine/support/ccMacros.h"
#include "view/engine/textures/CCTextureCache.h"

#include <cstdio>

namespace {

// Doubled, these give the 960 x 640 pixel frame; the factor must agree with the content scale set
// in runLabelScene.
constexpr float kWidth = 480, kHeight = 320; // points; pixels are twice that

// A box behind a label that shows its dimensions, leaving the engine's GL state as labels expect it.
class Box : public ColorQuadNode {
public:
    using ColorQuadNode::ColorQuadNode;
    void draw() override
    {
        // The base draw comes first; the enables after it make sure that nodes visited later find
        // texturing and both arrays on, whatever the base draw did to them.
        ColorQuadNode::draw();
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
};

// `origin` is the lower left corner. The z of -1 puts the box behind the labels, which are added
// at the default z of 0; among boxes of equal z the one added later is drawn on top.
void addBox(CCNode& root, CGPoint origin, CGSize size, ccColor3B color)
{
    Ref<Box> box = makeRef<Box>("box", size, color);
    box->setPosition(origin);
    root.addChild_z(box, -1);
}

// A label in a box of `size` points whose top left corner is at `topLeft`.
Ref<CCLabelTTF> boxedLabel(CCNode& root, const std::string& text, CGPoint topLeft, CGSize size,
    CCTextAlignment alignment, CCLineBreakMode mode, const char* font, float fontSize)
{
    // With y growing upwards the box's lower edge is the top minus the height: a top of 276 and a
    // height of 72 give an origin at 204.
    addBox(root, ccp(topLeft.x, topLeft.y - size.height), size, ccc3(40, 60, 90));
    Ref<CCLabelTTF> label = CCLabelTTF::labelWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(
        text, size, alignment, mode, font, fontSize);
    // Anchoring the label by its top left corner makes it cover the box exactly, as both have the
    // same `size`.
    label->setAnchorPoint(ccp(0, 1));
    label->setPosition(topLeft);
    root.addChild(label);
    return label;
}

// Outlined text as the view system will draw it: the text engine's colour output in a texture.
Ref<CCSprite> outlinedText(const std::string& text, const char* fontName, float points)
{
    // The drawing here is in pixels, so lengths given in points are multiplied by the scale: 26
    // points at scale 2 ask for a 52 pixel font. A font that cannot be had gives a null sprite,
    // which the caller must check for.
    float scale = CC_CONTENT_SCALE_FACTOR();
    Ref<platform::Font> font = platform::Font::fontWithName_size(fontName, points * scale);
    if (!font)
        return {};
    platform::TextStyle style;
    style.color = { 1, 1, 1, 1 };
    style.outlineWidth = 3 * scale;
    style.outlineColor = { 0.55f, 0.2f, 0.05f, 1 };
    style.shadow = true;
    style.shadowOffset = { 2 * scale, 3 * scale };
    style.shadowColor = { 0, 0, 0, 0.45f };
    // The margin exceeds the outline width (8 pixels against 6 at scale 2), and the bitmap grows
    // by the shadow offset as well. Text measuring 200 x 60 pixels gets 200 + 16 + 4 = 220 by 60 +
    // 16 + 6 = 82.
    float margin = 4 * scale;
    platform::Size size = platform::TextEngine::sizeOfText(text, *font);
    auto width = uint32_t(size.width + 2 * margin + style.shadowOffset.x);
    auto height = uint32_t(size.height + 2 * margin + style.shadowOffset.y);
    // One zeroed word per pixel, so whatever the text does not touch stays transparent. The bitmap
    // below only points into this vector, which has to stay alive and unresized while the text is
    // drawn.
    std::vector<uint32_t> argb(size_t(width) * height, 0);
    platform::TextBitmap bitmap { reinterpret_cast<uint8_t*>(argb.data()), width, height, width * 4,
        platform::TextBitmap::Format::ARGB32 };
    platform::TextEngine::drawText(
        text, *font, platform::Rect::make(margin, margin, size.width + margin, size.height + margin), style, bitmap);
    // Cairo's premultiplied ARGB words to the RGBA bytes GL takes; the texture stays premultiplied.
    std::vector<uint8_t> rgba(argb.size() * 4);
    // Shifting whole words keeps this independent of the machine's byte order: 0x80402010 becomes
    // the bytes 40, 20, 10, 80 in hexadecimal.
    for (size_t i = 0; i < argb.size(); ++i) {
        rgba[i * 4 + 0] = uint8_t(argb[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(argb[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(argb[i]);
        rgba[i * 4 + 3] = uint8_t(argb[i] >> 24);
    }
    // The texture sides are rounded up to powers of two: 220 x 82 becomes 256 x 128.
    uint32_t wide = ccNextPOT(width);
    uint32_t high = ccNextPOT(height);
    std::vector<uint8_t> padded(size_t(wide) * high * 4, 0);
    // Rows are copied singly because the two strides differ, 880 bytes against 1024 in that
    // example; the padding at the end of the rows and below them stays transparent.
    for (uint32_t row = 0; row < height; ++row)
        std::copy_n(&rgba[size_t(row) * width * 4], width * 4, &padded[size_t(row) * wide * 4]);
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    // The content size is the unpadded one, so the sprite shows the text without the padding.
    texture->initWithData_pixelFormat_pixelsWide_pixelsHigh_contentSize(
        padded.data(), kTexturePixelFormat_RGBA8888, wide, high, CGSizeMake(float(width), float(height)));
    return CCSprite::spriteWithTexture(texture);
}

Ref<CCNode> buildLabels(const LabelAssets& assets)
{
    Ref<CCNode> root = CCNode::node();
    root->setContentSize(CGSizeMake(kWidth, kHeight));
    // Added before the other boxes, so at the shared z of -1 it ends up behind them.
    addBox(*root, CGPointZero, CGSizeMake(kWidth, kHeight), ccc3(20, 30, 50));

    Ref<CCLabelTTF> title = CCLabelTTF::labelWithString_fontName_fontSize("Quillvale labels", "Marker Felt", 26);
    title->setPosition(ccp(240, 298));
    title->setColor(ccc3(255, 220, 120));
    root->addChild(title);

    boxedLabel(*root, "The baker opens at dawn and closes when the last loaf of the day is sold.", ccp(16, 276),
        CGSizeMake(210, 72), CCTextAlignmentLeft, CCLineBreakModeWordWrap, "Helvetica", 14);
    // This box and the next are 18 points high, room for one line of 14-point text, so the excess
    // has to be cut instead of wrapped.
    boxedLabel(*root, "A name plate far too long for the little box it was given", ccp(16, 192), CGSizeMake(210, 18),
        CCTextAlignmentLeft, CCLineBreakModeTailTruncation, "Helvetica", 14);
    boxedLabel(*root, "Middle of a long name plate that does not fit", ccp(16, 166), CGSizeMake(210, 18),
        CCTextAlignmentLeft, CCLineBreakModeMiddleTruncation, "Helvetica", 14);

    const struct {
        const char* text;
        CCTextAlignment alignment;
    } aligned[]
        = { { "Left", CCTextAlignmentLeft }, { "Centre", CCTextAlignmentCenter }, { "Right", CCTextAlignmentRight } };
    // The rows start at 276, 250 and 224, leaving 6 points between boxes 20 high. After the loop
    // `top` is 198, where the two half-width boxes go.
    float top = 276;
    for (const auto& entry : aligned) {
        boxedLabel(*root, entry.text, ccp(250, top), CGSizeMake(210, 20), entry.alignment, CCLineBreakModeWordWrap,
            "TrebuchetMS-Bold", 15)
            ->setColor(ccc3(180, 230, 255));
        top -= 26;
    }
    boxedLabel(*root, "Bakery", ccp(250, top), CGSizeMake(100, 20), CCTextAlignmentCenter, CCLineBreakModeWordWrap,
        "Helvetica-Bold", 14);
    boxedLabel(*root, "+25 wood", ccp(360, top), CGSizeMake(100, 20), CCTextAlignmentCenter, CCLineBreakModeWordWrap,
        "vaground", 16)
        ->setColor(ccc3(140, 255, 140));

    // Chinese, Korean and Japanese share one label, so a single line has to find glyphs for
    // several scripts.
    Ref<CCLabelTTF> cjk
        = CCLabelTTF::labelWithString_fontName_fontSize("你好，小镇！ 안녕 こんにちは", "Helvetica", 18);
    cjk->setAnchorPoint(ccp(0, 0.5f));
    cjk->setPosition(ccp(16, 128));
    root->addChild(cjk);

    if (Ref<CCSprite> outlined = outlinedText("Outlined!", "vaground", 26)) {
        outlined->setAnchorPoint(ccp(0, 0.5f));
        outlined->setPosition(ccp(290, 112));
        root->addChild(outlined);
    }

    // The text holds kerning pairs (AV, To, Wa) and a line break, so spacing and line height both
    // show.
    if (Ref<CCLabelBMFont> bitmap
        = CCLabelBMFont::labelWithString_fntFile("Bitmap font: AV To Wa\nsecond line, 1234", assets.fontFile)) {
        bitmap->setAnchorPoint(ccp(0, 0));
        bitmap->setPosition(ccp(16, 44));
        bitmap->setScale(0.8f);
        root->addChild(bitmap);
    }

    // A character's cell is its code minus that of the start character '.': '.' is cell 0, '0' is
    // cell 2 and '6' is cell 8, so "60.0" takes cells 8, 2, 0, 2.
    if (Ref<CCLabelAtlas> counter = CCLabelAtlas::labelWithString_charMapFile_itemWidth_itemHeight_startCharMap(
            "60.0", assets.charMapFile, 16, 24, '.')) {
        counter->setPosition(ccp(0, 0));
        root->addChild(counter);
    }
    // Together with the counter above, this string uses all twelve cells from '.' to '9'.
    if (Ref<CCLabelAtlas> digits = CCLabelAtlas::labelWithString_charMapFile_itemWidth_itemHeight_startCharMap(
            "0123456789/", assets.charMapFile, 16, 24, '.')) {
        digits->setPosition(ccp(280, 8));
        digits->setColor(ccc3(255, 200, 120));
        root->addChild(digits);
    }
    return root;
}

} // namespace

int runLabelScene(const std::filesystem::path& output)
{
    // Set before anything is built, because outlinedText reads it for its pixel sizes.
    g_ccContentScaleFactor = 2;
    CCEngineRenderingServices::install();
    auto created = platform::GLContext::createHeadless(uint32_t(kWidth * 2), uint32_t(kHeight * 2));
    if (!created) {
        std::fprintf(stderr, "qv-scene: no GL context: %s\n", created.error().description().c_str());
        return 1;
    }
    // Held until the function returns, so that textures are created, drawn and deleted while their
    // context exists.
    Ref<platform::GLContext> context = *created;
    // Assets live under the data root, where resource names may point.
    auto assets = writeLabelAssets(platform::Paths::join(platform::Paths::temporaryDirectory(), "qv-scene-labels"));
    if (!assets) {
        std::fprintf(stderr, "qv-scene: cannot write the label assets: %s\n", assets.error().description().c_str());
        return 1;
    }

    setUpEngineSceneDrawing(kWidth * 2, kHeight * 2);

    {
        // The block ends the life of the tree before the purges below. Nothing in it is animated,
        // so a single visit is enough, without entering the scene or ticking the scheduler.
        Ref<CCNode> root = buildLabels(*assets);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        root->visit();
        std::filesystem::path pngPath = output / "qv-scene-labels.png";
        if (auto written = context->writePNG(pngPath.string()); !written) {
            std::fprintf(stderr, "qv-scene: %s\n", written.error().description().c_str());
            return 1;
        }
        std::printf("qv-scene: labels drawn into %s (bitmap font %s)\n", pngPath.c_str(), assets->fontFile.c_str());
    }
    CCLabelBMFont::purgeCachedData();
    CCTextureCache::purgeSharedTextureCache();
    return 0;
}
