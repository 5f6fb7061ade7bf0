#pragma once

// One parsed bitmap-font description file: glyph rectangles, offsets and advances by
// character code, the line height, the page image and the kerning pairs. The file is
// outside data: whatever it says, nothing is read outside the glyph table, and a page
// the device cannot hold is refused.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "view/engine/support/CCGeometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

inline constexpr uint32_t kCCBMFontMaxChars = 2048;
inline constexpr const char* CCBMFontErrorDomain = "CCBMFontErrorDomain";

struct BMFontDef {
    uint32_t charID = 0;
    CGRect rect; // pixels, in the page
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t xAdvance = 0;
};

struct BMFontPadding {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class CCBMFontConfiguration : public platform::Object {
public:
    // The file at CCFileUtils' full path of `fntFile`; an error (and a log line) when it
    // cannot be read or says something the label cannot draw.
    static platform::Expected<Ref<CCBMFontConfiguration>> configurationWithFNTFile(const std::string& fntFile);
    platform::Expected<void> initWithFNTfile(const std::string& fntFile);
    // The same over the file's text; `fntFile` names the folder the page image is in.
    platform::Expected<void> parseConfigFile_contents(const std::string& contents, const std::string& fntFile);

    // Reads the padding from an info line (nothing calls it when loading, so padding stays zero).
    void parseInfoArguments(const std::string& line);
    void parseKerningCapacity() { }
    void purgeKerningDictionary() { m_kerningDictionary.clear(); }

    const BMFontDef& fontDef(uint32_t charID) const { return m_BMFontArray[charID]; }
    uint32_t commonHeight() const { return m_commonHeight; }
    const BMFontPadding& padding() const { return m_padding; }
    const std::string& atlasName() const { return m_atlasName; }
    // The amount for (first << 16) | (second & 0xFFFF), 0 when the pair is not listed.
    int32_t kerningAmount(int32_t key) const;
    size_t kerningCount() const { return m_kerningDictionary.size(); }
    std::string description() const override;

private:
    std::array<BMFontDef, kCCBMFontMaxChars> m_BMFontArray {};
    uint32_t m_commonHeight = 0;
    BMFontPadding m_padding;
    std::string m_atlasName;
    std::unordered_map<int32_t, int32_t> m_kerningDictionary;
};

// The cached configuration of a font file (parsed and stored on first use; a refused file stores nothing).
platform::Expected<Ref<CCBMFontConfiguration>> FNTConfigLoadFile(const std::string& fntFile);
// Empties the cache of parsed font files.
void FNTConfigRemoveCache();
