#pragma once

// A label drawn from a bitmap font: a sprite batch node over the font's page image, with
// one sprite per character placed by the font file's offsets, advances and kerning, so
// the whole label is one draw. Setting a new string reuses the character sprites by
// index; surplus ones stay hidden.
// Main thread only, as is the cache of parsed font files.

#include "view/engine/labels/CCBMFontConfiguration.h"
#include "view/engine/labels/CCLabelProtocol.h"
#include "view/engine/nodes/CCRGBAProtocol.h"
#include "view/engine/sprites/CCSpriteBatchNode.h"

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    // None (and a log line) when the font file or its page image cannot be loaded.
    static Ref<CCLabelBMFont> labelWithString_fntFile(const std::string& string, const std::string& fntFile);
    bool initWithString_fntFile(const std::string& string, const std::string& fntFile);
    // Empties the cache of parsed font files (labels keep the configuration they hold).
    static void purgeCachedData();

    // CCLabelProtocol
    void setString(const std::string& string) override;
    void setCString(const char* string) { setString(string ? string : ""); }
    std::string string() const override { return m_string; }

    int32_t kerningAmountForFirst_second(uint16_t first, uint16_t second) const;

    // CCRGBAProtocol: stored and passed on to every character sprite.
    void setColor(ccColor3B color) override;
    ccColor3B color() const override { return m_color; }
    void setOpacity(uint8_t opacity) override;
    uint8_t opacity() const override { return m_opacity; }
    void setOpacityModifyRGB(bool modify) override;
    bool doesOpacityModifyRGB() const override { return m_opacityModifyRGB; }

    void setAnchorPoint(CGPoint point) override;

    const CCBMFontConfiguration* configuration() const { return m_configuration.get(); }

private:
    void createFontChars();

    std::string m_string;
    Ref<CCBMFontConfiguration> m_configuration;
    uint8_t m_opacity = 255;
    ccColor3B m_color = ccWHITE;
    bool m_opacityModifyRGB = false;
};
