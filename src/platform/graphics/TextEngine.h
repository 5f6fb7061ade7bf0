#pragma once

// The one text engine for GL labels and views: Pango over Cairo and FreeType. It measures
// text within a size and draws it into a rectangle with word or character wrap, clipping or
// truncation, alignment, extra line spacing, an outline and a shadow. Characters the face
// lacks (Chinese, Japanese, Korean...) are drawn by a fallback face.
// Sizes are whole pixels (rounded up). Safe from any thread (the engine serialises itself).

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using cairo_t = struct _cairo;

namespace platform {

enum class TextAlignment : int32_t { Left = 0, Center = 1, Right = 2 };

enum class LineBreakMode : int32_t {
    WordWrap = 0,
    CharacterWrap = 1,
    Clip = 2,
    HeadTruncation = 3,
    TailTruncation = 4,
    MiddleTruncation = 5,
};

struct TextStyle {
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    float lineSpacing = 0; // extra pixels between lines
    Color color { 1, 1, 1, 1 };
    float outlineWidth = 0; // pixels of stroke around each glyph; 0 for none
    Color outlineColor { 0, 0, 0, 1 };
    bool shadow = false;
    Point shadowOffset { 1, 1 }; // pixels, y down
    Color shadowColor { 0, 0, 0, 0.5f };
};

// Text whose runs have fonts and colours of their own. A run covers the bytes
// [location, location + length) of the UTF-8 text (cut to the text); a run without a font
// keeps the base font, one without a colour the style's colour. Later runs win where runs overlap.
struct TextRun {
    size_t location = 0;
    size_t length = 0;
    Ref<Font> font;
    std::optional<Color> color;
};

struct AttributedText {
    std::string text;
    std::vector<TextRun> runs;
    // Adds a run over the next `piece` of text.
    AttributedText& append(const std::string& piece, Ref<Font> font = {}, std::optional<Color> color = {})
    {
        runs.push_back(TextRun { text.size(), piece.size(), std::move(font), color });
        text += piece;
        return *this;
    }
};

// A bitmap to draw into, rows from the top down, zero-filled by its owner when it wants a
// clean background. Alpha8: one byte of coverage a pixel (colours are ignored: coverage is
// what would be painted). ARGB32: native-endian premultiplied 32-bit pixels (Cairo's own).
struct TextBitmap {
    enum class Format { Alpha8, ARGB32 };
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerRow = 0;
    Format format = Format::Alpha8;
};

class TextEngine {
public:
    // The size the text needs. A zero width means no wrapping (lines end only at newlines);
    // a zero height means no limit on the number of lines.
    static Size sizeOfText(const std::string& text, const Font& font, Size constraint = {},
        LineBreakMode lineBreakMode = LineBreakMode::WordWrap, float lineSpacing = 0);
    // Number of lines the text takes at that width (0 = no wrapping).
    static int32_t lineCount(
        const std::string& text, const Font& font, float width, LineBreakMode lineBreakMode = LineBreakMode::WordWrap);

    // Draws the text into `rect` (pixels, y down) and answers the size drawn. False when the
    // bitmap is not usable (no pixels, a row shorter than the width).
    static bool drawText(const std::string& text, const Font& font, Rect rect, const TextStyle& style,
        TextBitmap& bitmap, Size* drawnSize = nullptr);
    // The same into a Cairo context, in its current user space (the view system's drawing).
    static Size drawTextInContext(
        cairo_t* context, const std::string& text, const Font& font, Rect rect, const TextStyle& style);

    // Attributed text: the same, the runs' fonts and colours over `baseFont` and the style's colour.
    static Size sizeOfAttributedText(const AttributedText& text, const Font& baseFont, Size constraint = {},
        LineBreakMode lineBreakMode = LineBreakMode::WordWrap, float lineSpacing = 0);
    static Size drawAttributedTextInContext(
        cairo_t* context, const AttributedText& text, const Font& baseFont, Rect rect, const TextStyle& style);

    // The folder of the bundle's own font files (default: <bundle>/fonts). Tests point it elsewhere.
    static void setFontsFolder(const std::string& folder);
    // Forgets loaded bundle fonts and the fonts folder.
    static void reset();
};

} // namespace platform
