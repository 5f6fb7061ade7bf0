#pragma once

// A sprite whose texture is a whole string drawn by the text engine: the label is remade
// as a new texture on every setString. Sizes given in points are kept in pixels.

#include "view/engine/labels/CCLabelProtocol.h"
#include "view/engine/sprites/CCSprite.h"

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    // None when the label cannot be made; a font nobody knows still gives a label, empty.
    static Ref<CCLabelTTF> labelWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(
        const std::string& string, CGSize dimensions, CCTextAlignment alignment, CCLineBreakMode lineBreakMode,
        const std::string& fontName, float fontSize);
    static Ref<CCLabelTTF> labelWithString_dimensions_alignment_fontName_fontSize(const std::string& string,
        CGSize dimensions, CCTextAlignment alignment, const std::string& fontName, float fontSize);
    static Ref<CCLabelTTF> labelWithString_fontName_fontSize(
        const std::string& string, const std::string& fontName, float fontSize);

    bool initWithString_dimensions_alignment_lineBreakMode_fontName_fontSize(const std::string& string,
        CGSize dimensions, CCTextAlignment alignment, CCLineBreakMode lineBreakMode, const std::string& fontName,
        float fontSize);
    bool initWithString_dimensions_alignment_fontName_fontSize(const std::string& string, CGSize dimensions,
        CCTextAlignment alignment, const std::string& fontName, float fontSize);
    bool initWithString_fontName_fontSize(const std::string& string, const std::string& fontName, float fontSize);
    // A label needs its string: refused with a log line.
    bool init();

    // CCLabelProtocol
    void setString(const std::string& string) override;
    std::string string() const override { return m_string; }
    std::string description() const override;

    // Pixels
    CGSize dimensions() const { return m_dimensions; }
    float fontSize() const { return m_fontSize; }
    const std::string& fontName() const { return m_fontName; }
    CCTextAlignment alignment() const { return m_alignment; }
    CCLineBreakMode lineBreakMode() const { return m_lineBreakMode; }

private:
    CGSize m_dimensions;
    CCTextAlignment m_alignment = CCTextAlignmentLeft;
    std::string m_fontName;
    float m_fontSize = 0;
    CCLineBreakMode m_lineBreakMode = CCLineBreakModeWordWrap;
    std::string m_string;
};
