/*
 * Generates the font files that label nodes load: a bitmap font with its text description, and a
 * strip of digit cells in two sizes. Both kinds are drawn by the text engine into a Page, which
 * converts the pixels and writes the PNG. writeLabelAssets creates the folder, runs the writers in
 * turn and stops at the first failure, so earlier files may remain on disk.
 */
#include "LabelAssets.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextEngine.h"

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

using platform::Font;
using platform::TextBitmap;
using platform::TextEngine;
using platform::TextStyle;

// An ARGB32 page the text engine draws into, turned into straight-alpha RGBA for PNG.
struct Page {
    uint32_t width;
    uint32_t height;
    std::vector<uint32_t> pixels;

    Page(uint32_t w, uint32_t h)
        : width(w)
        , height(h)
        , pixels(size_t(w) * h, 0)
    {
    }
    // Lends the page's own memory to the text engine, with rows of width * 4 bytes. The page has
    // to outlive the bitmap and its pixels must not be resized meanwhile.
    TextBitmap bitmap()
    {
        return TextBitmap { reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4,
            TextBitmap::Format::ARGB32 };
    }
    platform::Expected<void> writePNG(const std::string& path) const
    {
        std::vector<uint8_t> rgba(size_t(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t pixel = pixels[i];
            uint32_t alpha = pixel >> 24;
            // Undoes premultiplied alpha: a channel of 64 under alpha 128 becomes 64 * 255 / 128 =
            // 127. Alpha 0 gives 0 and avoids dividing by zero.
            auto straight = [alpha](uint32_t channel) { return uint8_t(alpha ? channel * 255 / alpha : 0); };
            rgba[i * 4 + 0] = straight((pixel >> 16) & 0xFF);
            rgba[i * 4 + 1] = straight((pixel >> 8) & 0xFF);
            rgba[i * 4 + 2] = straight(pixel & 0xFF);
            rgba[i * 4 + 3] = uint8_t(alpha);
        }
        auto png = platform::Image(width, height, std::move(rgba)).pngData();
        if (!png)
            return png.error();
        return platform::writeFileAtomically(path, *png);
    }
};

// Lays the 95 characters from space to "~" out in rows, noting a description line for each as it
// is drawn. The page picture is written before the description that names it.
platform::Expected<void> writeBitmapFont(const std::string& folder, std::string* fontFile)
{
    constexpr uint32_t kPageSide = 512;
    constexpr int kPad = 3; // room for the outline around every glyph
    Ref<Font> font = Font::fontWithName_size("Marker Felt", 34);
    if (!font)
        return platform::Error("LabelAssets", 1);
    const int lineHeight = int(std::ceil(font->lineHeight()));
    TextStyle style;
    style.color = { 1.0f, 0.85f, 0.3f, 1 };
    style.outlineWidth = 2;
    style.outlineColor = { 0.35f, 0.15f, 0.05f, 1 };

    Page page(kPageSide, kPageSide);
    TextBitmap bitmap = page.bitmap();
    std::string glyphs;
    int count = 0;
    int x = 0;
    int y = 0;
    for (char c = ' '; c <= '~'; ++c) {
        std::string text(1, c);
        int advance = int(std::lround(TextEngine::sizeOfText(text, *font).width));
        int cellWidth = advance + 2 * kPad;
        int cellHeight = lineHeight + 2 * kPad;
        // A cell that would cross the right edge starts a new row: at x 490 a cell 30 wide would
        // end at 520, past 512. All cells have the same height, so rows cannot overlap.
        if (x + cellWidth > int(kPageSide)) {
            x = 0;
            y += cellHeight;
        }
        platform::Rect inner
            = platform::Rect::make(float(x + kPad), float(y + kPad), float(advance + kPad), float(lineHeight + kPad));
        TextEngine::drawText(text, *font, inner, style, bitmap);
        // The cell includes the padding, and the offsets of -3 take it back, so the glyph lands
        // where the pen stands. The advance leaves the padding out, which keeps the outline from
        // spreading the letters.
        glyphs += platform::stringWithFormat(
            "char id=%d   x=%d     y=%d     width=%d    height=%d    xoffset=%d     yoffset=%d    xadvance=%d    "
            "page=0  chnl=15\n",
            int(c), x, y, cellWidth, cellHeight, -kPad, -kPad, advance);
        x += cellWidth;
        ++count;
    }
    // Kerning as the face spaces a few familiar pairs.
    std::string kernings;
    int kerningCount = 0;
    for (const char* pair : { "AV", "To", "Te", "Wa", "Yo", "LT" }) {
        float together = TextEngine::sizeOfText(pair, *font).width;
        float apart = TextEngine::sizeOfText(std::string(1, pair[0]), *font).width
            + TextEngine::sizeOfText(std::string(1, pair[1]), *font).width;
        // Kerning is the pair's width less the two single widths: 40 together against 43 apart
        // gives -3. A difference that rounds to 0 gets no line and is not counted.
        int amount = int(std::lround(together - apart));
        if (amount == 0)
            continue;
        kernings += platform::stringWithFormat(
            "kerning first=%d  second=%d  amount=%d\n", int(pair[0]), int(pair[1]), amount);
        ++kerningCount;
    }
    // Built after the loops because the header states the number of glyphs.
    std::string description = platform::stringWithFormat(
        "info face=\"Town Marker\" size=34 bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=1,1\n"
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n"
        "page id=0 file=\"town-marker.png\"\n"
        "chars count=%d\n",
        lineHeight, int(std::lround(font->ascender())), int(kPageSide), int(kPageSide), count);
    description += glyphs;
    description += platform::stringWithFormat("kernings count=%d\n", kerningCount) + kernings;

    if (auto written = page.writePNG(folder + "/town-marker.png"); !written)
        return written.error();
    *fontFile = folder + "/town-marker.fnt";
    return platform::writeFileAtomically(*fontFile, std::string_view(description));
}

// Twelve cells from "." on: ". / 0 1 2 3 4 5 6 7 8 9".
platform::Expected<void> writeCharMap(const std::string& path, uint32_t cellWidth, uint32_t cellHeight)
{
    // The font is 80% of the cell height: 19.2 for a cell of 24, 38.4 for one of 48.
    Ref<Font> font = Font::fontWithName_size("Helvetica-Bold", float(cellHeight) * 0.8f);
    if (!font)
        return platform::Error("LabelAssets", 2);
    Page page(cellWidth * 12, cellHeight);
    TextBitmap bitmap = page.bitmap();
    TextStyle style;
    style.alignment = platform::TextAlignment::Center;
    style.color = { 0.6f, 1.0f, 0.6f, 1 };
    for (uint32_t cell = 0; cell < 12; ++cell) {
        // Cell 0 is ".", cell 1 is "/", and cells 2 to 11 are the digits, following their
        // character codes.
        std::string text(1, char('.' + cell));
        platform::Rect rect = platform::Rect::make(float(cell * cellWidth), 0, float(cellWidth), float(cellHeight));
        TextEngine::drawText(text, *font, rect, style, bitmap);
    }
    return page.writePNG(path);
}

} // namespace

platform::Expected<LabelAssets> writeLabelAssets(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    LabelAssets assets;
    if (auto written = writeBitmapFont(folder, &assets.fontFile); !written)
        return written.error();
    assets.charMapFile = folder + "/fps_images.png";
    if (auto written = writeCharMap(assets.charMapFile, 16, 24); !written)
        return written.error();
    // The same strip with cells twice as wide and high. Only the smaller file's path is returned;
    // this one differs from it by the "-hd" suffix.
    if (auto written = writeCharMap(folder + "/fps_images-hd.png", 32, 48); !written)
        return written.error();
    return assets;
}
