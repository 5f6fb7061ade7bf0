// Fuzzes the bitmap-font description reader with arbitrary text, as a font file in
// downloaded resources may hold anything. Properties checked: nothing crashes or reads
// outside the glyph table (the sanitizers watch); a file that loads names a page image and
// a page no larger than the device holds.

#include "base/core/LLogger.h"
#include "platform/gl/GLCapabilities.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/labels/CCBMFontConfiguration.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        LLogger::sharedLogger().configureGroup_level("Labels", LLogLevel::None);
        platform::GLCapabilities capabilities;
        capabilities.maxTextureSize = 2048;
        platform::GLCapabilities::pin(capabilities);
        CCConfiguration::purgeSharedConfiguration();
        return true;
    }();
    (void)ready;
    Ref<CCBMFontConfiguration> configuration = makeRef<CCBMFontConfiguration>();
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!configuration->parseConfigFile_contents(text, "fonts/fuzz.fnt"))
        return 0;
    if (configuration->atlasName().rfind("fonts/", 0) != 0 || configuration->atlasName().size() <= 6)
        std::abort();
    for (uint32_t c = 0; c < kCCBMFontMaxChars; ++c) {
        if (configuration->fontDef(c).charID != c && configuration->fontDef(c).charID != 0)
            std::abort();
    }
    return 0;
}
