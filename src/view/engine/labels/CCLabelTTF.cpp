/*
 * Shows a string by having it drawn into a texture and using that texture as the sprite's picture.
 * The shorter factories and initialisers fill in defaults and end in the one full initialiser,
 * which stores the layout settings in pixels and calls setString. Each setString draws a new
 * texture from those stored settings, so its cost is that of drawing the whole text, even when the
 * string is unchanged.
 */
#include "view/engine/labels/CCLabelTTF.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/support/ccMacros.h"

Ref<CCLabelTTF> CCLabelTTF::labelWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(
    const std::string& string, CGSize dimensions, CCTextAlignment alignment, CCLineBreakMode lineBreakMode,
    const std::string& fontName, float fontSize)
{
    Ref<CCLabelTTF> label = makeRef<CCLabelTTF>();
    if (!label->initWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(
            string, dimensions, alignment, lineBreakMode, fontName, fontSize))
        return {};
    return label;
}

Ref<CCLabelTTF> CCLabelTTF::labelWithString_dimensions_alignment_fontName_fontSize(const std::string& string,
    CGSize dimensions, CCTextAlignment alignment, const std::string& fontName, float fontSize)
{
    return labelWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(
        string, dimensions, alignment, CCLineBreakModeWordWrap, fontName, fontSize);
}

Ref<CCLabelTTF> CCLabelTTF::labelWithString_fontName_fontSize(
    const std::string& string, const std::string& fontName, float fontSize)
{
    Ref<CCLabelTTF> label = makeRef<CCLabelTTF>();
    if (!label->initWithString_fontName_fontSize(string, fontName, fontSize))
        return {};
    return label;
}

bool CCLabelTTF::initWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(const std::string& string,
    CGSize dimensions, CCTextAlignment alignment, CCLineBreakMode lineBreakMode, const std::string& fontName,
    float fontSize)
{
    // Points become pixels here, once: at scale 2 a 100 by 40 box with size 12 is kept as 200 by
    // 80 with size 24. The getters return the scaled values.
    float scale = CC_CONTENT_SCALE_FACTOR();
    m_dimensions = CGSizeMake(dimensions.width * scale, dimensions.height * scale);
    m_alignment = alignment;
    m_lineBreakMode = lineBreakMode;
    m_fontName = fontName;
    m_fontSize = fontSize * scale;
    // Comes last because setString reads all the fields above. Its failure to draw is not
    // reported: the initialiser returns true and the label is just empty.
    setString(string);
    return true;
}

bool CCLabelTTF::initWithString_dimensions_alignment_fontName_fontSize(const std::string& string, CGSize dimensions,
    CCTextAlignment alignment, const std::string& fontName, float fontSize)
{
    return initWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(
        string, dimensions, alignment, CCLineBreakModeWordWrap, fontName, fontSize);
}

bool CCLabelTTF::initWithString_fontName_fontSize(
    const std::string& string, const std::string& fontName, float fontSize)
{
    // Zero dimensions make setString choose the call without a box, so the alignment and line
    // break mode given here are not used.
    return initWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(
        string, CGSizeZero, CCTextAlignmentLeft, CCLineBreakModeWordWrap, fontName, fontSize);
}

bool CCLabelTTF::init()
{
    LLOG_ERROR(LogGroup::Labels, "CCLabelTTF: Init not supported. Use initWithString");
    return false;
}

void CCLabelTTF::setString(const std::string& string)
{
    noteDrawingChanged();
    m_string = string;
    Ref<CCTexture2D> texture = makeRef<CCTexture2D>();
    // Both sides must be zero for the text to be drawn without a box; a box with just one zero
    // side still goes to the second call.
    bool made = m_dimensions.width == 0 && m_dimensions.height == 0
        ? texture->initWithString_fontName_fontSize(m_string, m_fontName, m_fontSize)
        : texture->initWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(
            m_string, m_dimensions, m_alignment, m_lineBreakMode, m_fontName, m_fontSize);
    if (!made) {
        // No font of that name (or no room for the picture): the label shows nothing.
        setTexture(nullptr);
        // The rectangle is cleared too, otherwise the sprite would keep the size of the previous
        // text.
        setTextureRect(CGRectZero);
        return;
    }
    texture->setResolutionType(CC_CONTENT_SCALE_FACTOR() == 2 ? 2 : 1);
    setTexture(texture);
    CGSize size = texture->contentSize();
    // The rectangle covers the texture's whole content size, so the sprite's size follows the text
    // from one string to the next.
    setTextureRect(CGRectMake(0, 0, size.width, size.height));
}

std::string CCLabelTTF::description() const
{
    // The font size is printed in pixels, and the address is cut to its low 32 bits to fit the
    // %08X format.
    return platform::stringWithFormat(
        "<%@ = %08X | FontSize = %.1f>", ccClassName(*this), uint32_t(uintptr_t(this)), double(m_fontSize));
}
