/*
 * Turns a string into one child sprite per drawable character over a font's page image.
 * Initialisation loads the configuration and the page, sets up the batch and then calls setString,
 * which hides the existing sprites and lets createFontChars place, reuse or add those the text
 * needs. Sprites are found again by a tag equal to the character's index, so they are kept between
 * strings, and colour and opacity are stored here to be reapplied on each layout.
 */
#include "view/engine/labels/CCLabelBMFont.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/textures/CCTextureCache.h"

#include <algorithm>
#include <vector>

namespace {

// The string's characters as UTF-16 code units, the unit the font's character codes count in;
// broken UTF-8 becomes U+FFFD, which no bitmap font holds.
std::vector<uint32_t> codeUnits(const std::string& text)
{
    // A sequence never gives more units than it has bytes, so reserving the byte count is enough.
    std::vector<uint32_t> units;
    units.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        auto byte = uint8_t(text[at]);
        uint32_t code = 0xFFFD;
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // an invalid lead, which is skipped alone.
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || at + length > text.size()) {
            ++at;
        } else {
            // The mask keeps the payload bits of the lead byte, and each following byte adds six.
            // C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
            code = length == 1 ? byte : byte & (0x7F >> length);
            bool valid = true;
            for (size_t i = 1; i < length; ++i) {
                auto next = uint8_t(text[at + i]);
                valid = valid && (next & 0xC0) == 0x80;
                code = (code << 6) | (next & 0x3F);
            }
            if (!valid) {
                // Only the lead byte is consumed, so decoding resumes at the very next byte and a
                // valid character after a broken one is kept.
                code = 0xFFFD;
                length = 1;
            }
            at += length;
        }
        if (code > 0xFFFF) {
            // Splits into a surrogate pair: 0x1F600 becomes 0xD83D and 0xDE00. Both lie above the
            // glyph table, so createFontChars leaves them out, yet they still use up two indices.
            code -= 0x10000;
            units.push_back(0xD800 | (code >> 10));
            units.push_back(0xDC00 | (code & 0x3FF));
        } else {
            units.push_back(code);
        }
    }
    return units;
}

} // namespace

Ref<CCLabelBMFont> CCLabelBMFont::labelWithString_fntFile(const std::string& string, const std::string& fntFile)
{
    Ref<CCLabelBMFont> label = makeRef<CCLabelBMFont>();
    if (!label->initWithString_fntFile(string, fntFile))
        return {};
    return label;
}

bool CCLabelBMFont::initWithString_fntFile(const std::string& string, const std::string& fntFile)
{
    auto configuration = FNTConfigLoadFile(fntFile);
    if (!configuration) {
        LLOG_ERROR(LogGroup::Labels, "Error creating config for LabelBMFont");
        return false;
    }
    Ref<CCTexture2D> texture = CCTextureCache::sharedTextureCache()->addImage((*configuration)->atlasName());
    if (!texture) {
        LLOG_ERROR(LogGroup::Labels, "LabelBMFont: page image %@ could not be loaded", (*configuration)->atlasName());
        return false;
    }
    if (!initWithTexture_capacity(texture, uint32_t(string.size())))
        return false;
    // Needed before setString, since createFontChars returns at once without a configuration.
    m_configuration = *configuration;
    m_opacity = 255;
    m_color = ccWHITE;
    setContentSizeInPixels(CGSizeZero);
    m_opacityModifyRGB = texture->hasPremultipliedAlpha();
    CCNode::setAnchorPoint(ccp(0.5f, 0.5f));
    setString(string);
    return true;
}

void CCLabelBMFont::purgeCachedData()
{
    FNTConfigRemoveCache();
}

int32_t CCLabelBMFont::kerningAmountForFirst_second(uint16_t first, uint16_t second) const
{
    if (!m_configuration)
        return 0;
    // The first code goes in the high half of the key: 65 and 86 give 65 * 65536 + 86 = 4259926.
    return m_configuration->kerningAmount(int32_t((uint32_t(first) << 16) | second));
}

void CCLabelBMFont::setString(const std::string& string)
{
    noteDrawingChanged();
    m_string = string;
    // Hiding everything first is what removes the tail of a longer previous text; createFontChars
    // shows again just the sprites it uses.
    if (CCArray* children = this->children()) {
        for (uint32_t i = 0; i < children->count(); ++i)
            static_cast<CCNode*>(children->objectAtIndex(i))->setVisible(false);
    }
    createFontChars();
}

void CCLabelBMFont::createFontChars()
{
    if (m_string.empty() || !m_configuration)
        return;
    std::vector<uint32_t> characters = codeUnits(m_string);
    const float commonHeight = float(m_configuration->commonHeight());
    // The last unit is not counted, so a trailing newline adds no height: "a\nb" is two lines,
    // "a\n" is one. The text is not empty here, so end() - 1 is valid.
    uint32_t lines = 1 + uint32_t(std::count(characters.begin(), characters.end() - 1, uint32_t('\n')));
    float totalHeight = commonHeight * float(lines);
    // The y axis points up, so the first line starts highest: three lines of 20 start at 40, 20
    // and 0.
    float y = commonHeight * float(lines - 1);
    float x = 0;
    float longestLine = 0;
    uint32_t previous = 0xFFFF;

    for (size_t i = 0; i < characters.size(); ++i) {
        uint32_t c = characters[i];
        if (c == '\n') {
            x = 0;
            y -= commonHeight;
            continue;
        }
        // This check has to come before fontDef, which indexes its array without a check of its
        // own.
        if (c >= kCCBMFontMaxChars) {
            // Nothing of the glyph table is read for it: the character is left out.
            LLOG_ERROR(LogGroup::Labels, "LabelBMFont: character outside bounds");
            continue;
        }
        float kerning = float(kerningAmountForFirst_second(uint16_t(previous), uint16_t(c)));
        const BMFontDef& definition = m_configuration->fontDef(c);
        CGRect rect = definition.rect;

        // The index counts newlines and skipped characters too, so tags can have gaps, and a
        // sprite whose index now falls on one stays hidden.
        auto tag = int32_t(i);
        auto* sprite = dynamic_cast<CCSprite*>(getChildByTag(tag));
        if (sprite) {
            sprite->setTextureRectInPixels_rotated_untrimmedSize(rect, false, rect.size);
            sprite->setVisible(true);
            // Clears the opacity left from earlier use; the label's own value is applied below
            // when it is not 255.
            sprite->setOpacity(255);
        } else {
            Ref<CCSprite> made = makeRef<CCSprite>();
            made->initWithBatchNode_rectInPixels(*this, rect);
            addChild_z_tag(made, 0, tag);
            sprite = made.get();
        }
        // The position is the glyph's centre, hence the half sizes. With x 30, offset 1, width 8
        // and kerning -1 it is 34; with line height 20, y 0, offset 4 and glyph height 10 it is 11
        // vertically.
        float spriteX = x + float(definition.xOffset) + rect.size.width * 0.5f + kerning;
        float spriteY = y + (commonHeight - float(definition.yOffset)) - rect.size.height * 0.5f;
        sprite->setPositionInPixels(ccp(spriteX, spriteY));

        // Kerning moves the pen as well as the glyph, so the rest of the line shifts with it.
        x += float(definition.xAdvance) + kerning;
        previous = c;
        sprite->setOpacityModifyRGB(m_opacityModifyRGB);
        sprite->setColor(m_color);
        if (m_opacity != 255)
            sprite->setOpacity(m_opacity);
        // Taken after every glyph because x restarts at each newline; the width therefore comes
        // from advances, not from the glyphs' visible edges.
        longestLine = std::max(longestLine, x);
    }
    setContentSizeInPixels(CGSizeMake(longestLine, totalHeight));
}

void CCLabelBMFont::setColor(ccColor3B color)
{
    m_color = color;
    if (CCArray* children = this->children()) {
        for (uint32_t i = 0; i < children->count(); ++i) {
            if (auto* sprite = dynamic_cast<CCSprite*>(children->objectAtIndex(i)))
                sprite->setColor(color);
        }
    }
}

void CCLabelBMFont::setOpacity(uint8_t opacity)
{
    // Stored even when there are no children yet, so sprites made later by createFontChars take it
    // up. Hidden sprites are updated along with the visible ones.
    m_opacity = opacity;
    if (CCArray* children = this->children()) {
        for (uint32_t i = 0; i < children->count(); ++i) {
            if (auto* sprite = dynamic_cast<CCSprite*>(children->objectAtIndex(i)))
                sprite->setOpacity(opacity);
        }
    }
}

void CCLabelBMFont::setOpacityModifyRGB(bool modify)
{
    m_opacityModifyRGB = modify;
    if (CCArray* children = this->children()) {
        for (uint32_t i = 0; i < children->count(); ++i) {
            if (auto* sprite = dynamic_cast<CCSprite*>(children->objectAtIndex(i)))
                sprite->setOpacityModifyRGB(modify);
        }
    }
}

void CCLabelBMFont::setAnchorPoint(CGPoint point)
{
    // An unchanged anchor returns early, which spares a full layout of the text.
    if (point.x == anchorPoint().x && point.y == anchorPoint().y)
        return;
    CCNode::setAnchorPoint(point);
    createFontChars();
}
