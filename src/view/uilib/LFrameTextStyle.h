#pragma once

// The frames' text styles: a process-wide, writable table of 26 rows (font file, point
// size, outlined, outline width), indexed by LFrameTextStyle. Languages the decorative
// font cannot show switch every row to the system face once per process (the first
// time a style's font is asked for): "Helvetica", outline width 1.

#include <cstdint>
#include <string>
#include <vector>

using LFrameTextStyle = int32_t;

struct LFrameTextStyleRow {
    std::string fontName;
    float size = 0;
    int32_t outlined = 0;
    float outlineWidth = 0;
};

class LFrameTextStyles {
public:
    static constexpr int32_t kCount = 26;
    // The row of a style; an index outside the table reads style 0 (a caller's slip
    // must not read outside the table).
    static LFrameTextStyleRow row(LFrameTextStyle style);
    static void setRow(LFrameTextStyle style, LFrameTextStyleRow row);
    // Whether the system-font fallback is on (decided at the first style font request).
    static bool systemFontFallback();
    // Applies the language rule once per process; later calls do nothing.
    static void applyFallbackRuleOnce();
    // The table as shipped and the rule not yet applied: tests, and probes that show two
    // languages in one run as two processes would.
    static void reset();
};
