/*
 * Resolves font names to installed or bundled families, and measures and paints text with Pango on
 * Cairo. Both measuring and drawing build a fresh layout with makeLayout, add the attributed runs
 * if there are some, and take the size from layoutSize; drawing then paints the shadow and the
 * text inside a clip. One process-wide Library holds the fontconfig configuration, the font map
 * and the context they share. The public entry points take s_mutex before touching it, and the
 * helpers in the unnamed namespace rely on that lock being held.
 */
#include "platform/graphics/TextEngine.h"

#include "FontsConf.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/FontLibrary.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

// The names the game's content and code use, and the free faces that stand in for them.
struct FontAlias {
    const char* name;
    const char* family;
    bool bold;
};

// Compared exactly, case included, after the bundle's files and before the installed families. A
// bundle file called "vaground.ttf" therefore wins over its entry here, while "helvetica" in lower
// case matches no entry and goes on to the family lookup.
constexpr FontAlias kFontAliases[] = {
    { "Helvetica", "Liberation Sans", false },
    { "Helvetica-Bold", "Liberation Sans", true },
    { "Arial", "Liberation Sans", false },
    { "ArialMT", "Liberation Sans", false },
    { "Arial-BoldMT", "Liberation Sans", true },
    { "Marker Felt", "Comic Neue", true },
    { "MarkerFelt-Thin", "Comic Neue", false },
    { "MarkerFelt-Wide", "Comic Neue", true },
    { "TrebuchetMS", "DejaVu Sans", false },
    { "TrebuchetMS-Bold", "DejaVu Sans", true },
    // The game's own rounded face and its fat face, until the bundle brings the files.
    { "vaground", "Comfortaa", true },
    { "vaground.ttf", "Comfortaa", true },
    { "dj-Regular", "Comic Neue", true },
    { "dj-Regular.ttf", "Comic Neue", true },
};

// Works byte by byte. The unsigned char parameter matters: std::tolower is undefined for the
// negative values a plain char can hold in UTF-8 text.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// An empty family marks a name that was looked for and not found.
struct BundleFont {
    std::string family;
    bool bold = false;
};

// Holds the fontconfig and Pango state and the name lookups built on it. It has no locking of its
// own, so callers hold s_mutex, and it has no destructor because the single instance lives as long
// as the process.
class Library {
public:
    Library()
    {
        // A configuration of its own, filled from the built-in text, rather than fontconfig's
        // current default one.
        m_config = FcConfigCreate();
        bool parsed
            = FcConfigParseAndLoadFromMemory(m_config, reinterpret_cast<const FcChar8*>(kQuillvaleFontsConf), FcTrue);
        QV_ASSERT(parsed, "the text engine's font configuration does not parse");
        FcConfigBuildFonts(m_config);
        m_fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        // Done before the context is created and before a font is loaded, so that lookups go to
        // this configuration from the start.
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(m_fontMap), m_config);
        m_context = pango_font_map_create_context(m_fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        // Hinting and rounded positions would snap glyphs and advances to whole pixels; without
        // them, widths grow evenly with the font size.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(m_context, FALSE);
        // Fixed so that language-dependent choices, such as the face for a shared ideograph, do
        // not follow the locale of the process.
        pango_context_set_language(m_context, pango_language_from_string("en"));
        collectFamilies();
    }

    PangoContext* context() const { return m_context; }

    // Tries a bundle file, then the aliases, then the installed families. On false, `family` and
    // `bold` are left as they were.
    bool resolve(const std::string& name, std::string* family, bool* bold)
    {
        if (name.empty())
            return false;
        if (auto found = bundleFont(name)) {
            *family = found->family;
            *bold = found->bold;
            return true;
        }
        for (const FontAlias& alias : kFontAliases) {
            if (name == alias.name) {
                *family = alias.family;
                *bold = alias.bold;
                return true;
            }
        }
        std::string key = lowered(name);
        bool wantsBold = false;
        // Splits a bold suffix off the lowered name: "DejaVu Sans-Bold" becomes "dejavu sans" with
        // wantsBold set. The size test is strict, so a name that is nothing but the suffix stays
        // whole.
        for (const char* suffix : { "-bold", " bold" }) {
            size_t length = std::strlen(suffix);
            if (key.size() > length && key.compare(key.size() - length, length, suffix) == 0) {
                key.resize(key.size() - length);
                wantsBold = true;
                break;
            }
        }
        auto known = m_families.find(key);
        if (known == m_families.end())
            return false;
        *family = known->second;
        *bold = wantsBold;
        return true;
    }

    // Names already looked up keep their remembered answer, hit or miss, until reset() clears
    // them.
    void setFontsFolder(const std::string& folder)
    {
        m_fontsFolder = folder;
        // Kept apart from the path so that an empty folder can mean "no bundle fonts", while an
        // unset one means the default folder.
        m_fontsFolderSet = true;
    }

    void reset()
    {
        // Misses are stored in m_bundleFonts too, so this also runs when names were asked for but
        // no file was loaded.
        if (!m_bundleFonts.empty()) {
            FcConfigAppFontClear(m_config);
            // Pango caches the fonts it has matched, so it has to be told that the application
            // fonts are gone.
            pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(m_fontMap));
            m_bundleFonts.clear();
            collectFamilies();
        }
        m_fontsFolder.clear();
        m_fontsFolderSet = false;
    }

private:
    void collectFamilies()
    {
        m_families.clear();
        // An empty pattern matches the whole configuration; the object set limits the answer to
        // family names.
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* fonts = FcFontList(m_config, pattern, objects);
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcChar8* family = nullptr;
            // A font can carry several family names, for instance in different languages, and each
            // becomes a key of its own.
            for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                std::string name = reinterpret_cast<const char*>(family);
                // The string belongs to the font set destroyed below, so it is copied. emplace
                // keeps the first spelling when two names differ only in case.
                m_families.emplace(lowered(name), name);
            }
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }

    // A font file of the bundle's fonts folder, loaded on first use. Names come from content,
    // so only plain file names are looked up: nothing outside the folder is ever opened.
    const BundleFont* bundleFont(const std::string& name)
    {
        // The pointer refers to a map node, which stays put when other names are added but dies in
        // reset(); resolve copies from it at once.
        if (auto known = m_bundleFonts.find(name); known != m_bundleFonts.end())
            return known->second.family.empty() ? nullptr : &known->second;
        if (name.find('/') != std::string::npos || name == "." || name == ".." || name.size() > 255)
            return nullptr;
        std::string folder = m_fontsFolderSet ? m_fontsFolder : Paths::join(Paths::bundleDirectory(), "fonts");
        std::string path = Paths::join(folder, name);
        struct stat info { };
        BundleFont font;
        // S_ISREG keeps folders and other special entries from reaching fontconfig, and an empty
        // folder skips the lookup altogether.
        if (!folder.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
            && FcConfigAppFontAddFile(m_config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
            // Adding a file does not say which face came of it, so the application fonts are
            // searched for the same path. When a file holds several faces, the first one listed
            // decides the family and weight.
            FcFontSet* fonts = FcConfigGetFonts(m_config, FcSetApplication);
            for (int i = 0; fonts && i < fonts->nfont; ++i) {
                FcChar8* file = nullptr;
                FcChar8* family = nullptr;
                int weight = 0;
                if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch
                    && path == reinterpret_cast<const char*>(file)
                    && FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch) {
                    font.family = reinterpret_cast<const char*>(family);
                    // A weight that cannot be read as an integer counts as not bold.
                    font.bold = FcPatternGetInteger(fonts->fonts[i], FC_WEIGHT, 0, &weight) == FcResultMatch
                        && weight >= FC_WEIGHT_BOLD;
                    break;
                }
            }
            // Without this Pango would go on with matches cached before the file was added.
            pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(m_fontMap));
        }
        // Remember misses too, so a missing file is not looked for on every label.
        auto& stored = m_bundleFonts[name] = font;
        return stored.family.empty() ? nullptr : &stored;
    }

    FcConfig* m_config = nullptr;
    PangoFontMap* m_fontMap = nullptr;
    PangoContext* m_context = nullptr;
    std::map<std::string, std::string> m_families; // lower-case name -> family
    // Keyed by the name exactly as asked for.
    std::map<std::string, BundleFont> m_bundleFonts;
    std::string m_fontsFolder;
    bool m_fontsFolderSet = false;
};

// Guards the Library and the Pango objects made from its context. Being recursive, it lets code
// that runs under the lock call back into fontlibrary on the same thread without a deadlock.
std::recursive_mutex s_mutex;

Library& library()
{
    // Built once and kept for the process: fontconfig and Pango keep their own caches.
    static Library* shared = new Library();
    return *shared;
}

// The caller frees the result. The absolute size is in device units, so `size` means pixels and no
// screen resolution enters: 12 becomes 12288, as PANGO_SCALE is 1024.
PangoFontDescription* describe(const std::string& family, bool bold, float size)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description, double(size) * PANGO_SCALE);
    return description;
}

// Rounds to the nearest Pango unit, so 10.5 pixels become 10752.
int toPango(float pixels)
{
    return int(std::lround(double(pixels) * PANGO_SCALE));
}

// Clip is not among them: it wraps like WordWrap, and drawLocked's clip cuts off what does not
// fit.
bool truncates(LineBreakMode mode)
{
    return mode == LineBreakMode::HeadTruncation || mode == LineBreakMode::TailTruncation
        || mode == LineBreakMode::MiddleTruncation;
}

// A layout of `text` in `font`, `width` wide (0: no wrapping) and `height` high (0: no limit).
PangoLayout* makeLayout(const std::string& text, const Font& font, float width, float height, LineBreakMode mode,
    float spacing, TextAlignment alignment)
{
    // The caller owns the layout and releases it with g_object_unref.
    PangoLayout* layout = pango_layout_new(library().context());
    PangoFontDescription* description = describe(font.familyName(), font.isBold(), font.pointSize());
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    // Text comes from content and players: broken UTF-8 is drawn with replacement marks.
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
        pango_layout_set_text(layout, text.data(), int(text.size()));
    } else {
        gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
        pango_layout_set_text(layout, valid, -1);
        g_free(valid);
    }
    // Left unset, the width stays at Pango's -1, which means no wrapping and also keeps the
    // ellipsis modes below from shortening a line.
    if (width > 0)
        pango_layout_set_width(layout, toPango(width));
    // PANGO_WRAP_WORD_CHAR breaks inside a word only when the word alone is wider than the line.
    pango_layout_set_wrap(layout, mode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    if (truncates(mode)) {
        pango_layout_set_ellipsize(layout,
            mode == LineBreakMode::HeadTruncation         ? PANGO_ELLIPSIZE_START
                : mode == LineBreakMode::MiddleTruncation ? PANGO_ELLIPSIZE_MIDDLE
                                                          : PANGO_ELLIPSIZE_END);
        // Without a height a truncating text keeps one line per paragraph.
        pango_layout_set_height(layout, height > 0 ? toPango(height) : -1);
    }
    // An infinite or NaN spacing is ignored, since std::lround has no defined result for it.
    if (spacing != 0 && std::isfinite(spacing))
        pango_layout_set_spacing(layout, toPango(spacing));
    pango_layout_set_alignment(layout,
        alignment == TextAlignment::Center      ? PANGO_ALIGN_CENTER
            : alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                : PANGO_ALIGN_LEFT);
    return layout;
}

// The layout's size, cut to the whole lines that fit in `maxHeight` (0: no limit; at least one line).
Size layoutSize(PangoLayout* layout, float maxWidth, float maxHeight)
{
    // Uses the logical rectangle, which follows advances and line heights rather than ink, so the
    // size does not change with the shape of the letters at the edges. Outline and shadow are not
    // counted.
    PangoRectangle logical {};
    pango_layout_get_extents(layout, nullptr, &logical);
    double width = std::ceil(double(logical.width) / PANGO_SCALE);
    double height = std::ceil(double(logical.height) / PANGO_SCALE);
    if (maxHeight > 0 && height > maxHeight) {
        double fitted = 0;
        PangoLayoutIter* lines = pango_layout_get_iter(layout);
        do {
            int top = 0;
            int bottom = 0;
            pango_layout_iter_get_line_yrange(lines, &top, &bottom);
            double lineBottom = std::ceil(double(bottom) / PANGO_SCALE);
            if (lineBottom > maxHeight && fitted > 0)
                break;
            fitted = lineBottom;
        } while (pango_layout_iter_next_line(lines));
        pango_layout_iter_free(lines);
        height = fitted;
    }
    // A single character can be wider than the wrap width, so the width is capped. The limit is
    // rounded up like the size itself: 100.2 allows 101.
    if (maxWidth > 0)
        width = std::min(width, std::ceil(double(maxWidth)));
    return Size { float(width), float(height) };
}

void setColor(cairo_t* context, const Color& color)
{
    cairo_set_source_rgba(context, color.red, color.green, color.blue, color.alpha);
}

void paintLayout(
    cairo_t* context, PangoLayout* layout, Point at, const Color& fill, const Color& outline, const TextStyle& style)
{
    if (style.outlineWidth > 0 && std::isfinite(style.outlineWidth)) {
        cairo_move_to(context, at.x, at.y);
        pango_cairo_layout_path(context, layout);
        // The stroke is centred on the glyph's edge, so it takes twice the width to show
        // outlineWidth pixels outside: 2 gives a line of 4. The inner half is covered by the fill,
        // which is why the fill comes second.
        cairo_set_line_width(context, 2.0 * style.outlineWidth);
        cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
        setColor(context, outline);
        cairo_stroke(context);
    }
    // Stroking cleared the path and with it the current point, so the position is set again.
    cairo_move_to(context, at.x, at.y);
    setColor(context, fill);
    pango_cairo_show_layout(context, layout);
}

uint16_t pangoChannel(float value)
{
    // Clamps first, so a channel outside 0 to 1 cannot wrap around in 16 bits; 0.5 gives 32768.
    return uint16_t(std::lround(std::clamp(double(value), 0.0, 1.0) * 65535));
}

// The runs as Pango attributes over the layout's text.
void applyRuns(PangoLayout* layout, const std::vector<TextRun>& runs)
{
    if (runs.empty())
        return;
    size_t textLength = std::strlen(pango_layout_get_text(layout));
    PangoAttrList* list = pango_attr_list_new();
    for (const TextRun& run : runs) {
        // A run that starts at or past the end, or covers nothing, has no effect.
        if (run.location >= textLength || run.length == 0)
            continue;
        auto start = guint(run.location);
        // Attribute indices are bytes, and the end is cut to the text: a run at 8 of length 5 in a
        // 10-byte text covers bytes 8 and 9.
        auto end = guint(std::min(textLength, run.location + run.length));
        if (run.font) {
            PangoFontDescription* description
                = describe(run.font->familyName(), run.font->isBold(), run.font->pointSize());
            PangoAttribute* attribute = pango_attr_font_desc_new(description);
            pango_font_description_free(description);
            attribute->start_index = start;
            attribute->end_index = end;
            // The list takes ownership of the attribute. Runs are inserted in their given order,
            // so that a later one overrides an earlier one where they overlap.
            pango_attr_list_insert(list, attribute);
        }
        if (run.color) {
            PangoAttribute* colour = pango_attr_foreground_new(
                pangoChannel(run.color->red), pangoChannel(run.color->green), pangoChannel(run.color->blue));
            colour->start_index = start;
            colour->end_index = end;
            pango_attr_list_insert(list, colour);
            // Pango keeps alpha apart from the colour and reads 0 as "not set", which would paint
            // a fully transparent run opaque. The least value used is therefore 1 of 65535.
            PangoAttribute* alpha
                = pango_attr_foreground_alpha_new(std::max<uint16_t>(1, pangoChannel(run.color->alpha)));
            alpha->start_index = start;
            alpha->end_index = end;
            pango_attr_list_insert(list, alpha);
        }
    }
    pango_layout_set_attributes(layout, list);
    pango_attr_list_unref(list);
}

// Shared by plain and attributed drawing; the caller holds s_mutex. The returned size comes from
// the layout and not from the clip, so a rectangle of zero width paints nothing and yet reports
// the unwrapped text's size.
Size drawLocked(cairo_t* context, const std::string& text, const Font& font, Rect rect, const TextStyle& style,
    const std::vector<TextRun>& runs = {})
{
    PangoLayout* layout = makeLayout(
        text, font, rect.size.width, rect.size.height, style.lineBreakMode, style.lineSpacing, style.alignment);
    // Comes before measuring, because the runs' fonts change line heights and widths.
    applyRuns(layout, runs);
    Size size = layoutSize(layout, rect.size.width, rect.size.height);
    // The clip and the colours set while painting end at cairo_restore, so the caller's context
    // gets its own back. Shadow and outline are cut at the rectangle as well.
    cairo_save(context);
    cairo_rectangle(context, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(context);
    // Painted first so that the text lies on top. The shadow colour serves as fill and outline,
    // which gives the shadow the outlined shape.
    if (style.shadow) {
        Point at { rect.origin.x + style.shadowOffset.x, rect.origin.y + style.shadowOffset.y };
        paintLayout(context, layout, at, style.shadowColor, style.shadowColor, style);
    }
    paintLayout(context, layout, rect.origin, style.color, style.outlineColor, style);
    cairo_restore(context);
    g_object_unref(layout);
    return size;
}

} // namespace

namespace fontlibrary {

bool resolve(const std::string& name, std::string* family, bool* bold)
{
    std::lock_guard lock(s_mutex);
    return library().resolve(name, family, bold);
}

void metrics(const std::string& family, bool bold, float size, float* ascender, float* descender)
{
    std::lock_guard lock(s_mutex);
    PangoFontDescription* description = describe(family, bold, size);
    // A null language means the context's own. The metrics are in Pango units, hence the division
    // by PANGO_SCALE to get pixels.
    PangoFontMetrics* found = pango_context_get_metrics(library().context(), description, nullptr);
    *ascender = float(pango_font_metrics_get_ascent(found)) / PANGO_SCALE;
    *descender = float(pango_font_metrics_get_descent(found)) / PANGO_SCALE;
    pango_font_metrics_unref(found);
    pango_font_description_free(description);
}

} // namespace fontlibrary

Size TextEngine::sizeOfText(
    const std::string& text, const Font& font, Size constraint, LineBreakMode lineBreakMode, float lineSpacing)
{
    std::lock_guard lock(s_mutex);
    // Alignment moves lines without changing their extent, so Left serves for measuring whatever
    // the text is drawn with later.
    PangoLayout* layout
        = makeLayout(text, font, constraint.width, constraint.height, lineBreakMode, lineSpacing, TextAlignment::Left);
    Size size = layoutSize(layout, constraint.width, constraint.height);
    g_object_unref(layout);
    return size;
}

int32_t TextEngine::lineCount(const std::string& text, const Font& font, float width, LineBreakMode lineBreakMode)
{
    std::lock_guard lock(s_mutex);
    // With no height, a truncating mode that has a width counts one line per paragraph. Empty text
    // still counts as one line.
    PangoLayout* layout = makeLayout(text, font, width, 0, lineBreakMode, 0, TextAlignment::Left);
    int32_t lines = pango_layout_get_line_count(layout);
    g_object_unref(layout);
    return lines;
}

bool TextEngine::drawText(
    const std::string& text, const Font& font, Rect rect, const TextStyle& style, TextBitmap& bitmap, Size* drawnSize)
{
    bool alpha = bitmap.format == TextBitmap::Format::Alpha8;
    uint32_t bytesPerPixel = alpha ? 1 : 4;
    // 32767 is the largest side of a Cairo image surface; the limit also keeps the casts to int
    // and the row size in range.
    if (!bitmap.pixels || bitmap.width == 0 || bitmap.height == 0 || bitmap.width > 32767 || bitmap.height > 32767
        || bitmap.bytesPerRow < bitmap.width * bytesPerPixel)
        return false;
    cairo_format_t format = alpha ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32;
    // Cairo aligns rows to four bytes: an Alpha8 bitmap 5 pixels wide needs a stride of 8, so one
    // with 5 bytes per row takes the copy.
    int stride = cairo_format_stride_for_width(format, int(bitmap.width));
    // Cairo wants its own row alignment; other bitmaps are drawn through a copy.
    bool direct = uint32_t(stride) == bitmap.bytesPerRow;
    std::vector<uint8_t> copy;
    uint8_t* target = bitmap.pixels;
    if (!direct) {
        copy.assign(size_t(stride) * bitmap.height, 0);
        // The present pixels go in first, because the text is blended over whatever the bitmap
        // already holds.
        for (uint32_t row = 0; row < bitmap.height; ++row)
            std::memcpy(copy.data() + size_t(row) * stride, bitmap.pixels + size_t(row) * bitmap.bytesPerRow,
                size_t(bitmap.width) * bytesPerPixel);
        target = copy.data();
    }
    cairo_surface_t* surface
        = cairo_image_surface_create_for_data(target, format, int(bitmap.width), int(bitmap.height), stride);
    cairo_t* context = cairo_create(surface);
    Size size;
    {
        // Held only while the shared Pango state is in use; the surface and the copy belong to
        // this call.
        std::lock_guard lock(s_mutex);
        size = drawLocked(context, text, font, rect, style);
    }
    cairo_destroy(context);
    // Cairo may hold back drawing, so the pixels are complete only after the flush. The surface
    // borrows `target`, so it is destroyed while the copy still exists.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (!direct) {
        // Copies back just the pixels of each row, leaving the bitmap's own padding bytes
        // untouched.
        for (uint32_t row = 0; row < bitmap.height; ++row)
            std::memcpy(bitmap.pixels + size_t(row) * bitmap.bytesPerRow, copy.data() + size_t(row) * stride,
                size_t(bitmap.width) * bytesPerPixel);
    }
    if (drawnSize)
        *drawnSize = size;
    return true;
}

Size TextEngine::drawTextInContext(
    cairo_t* context, const std::string& text, const Font& font, Rect rect, const TextStyle& style)
{
    QV_ASSERT(context, "drawing text needs a context");
    std::lock_guard lock(s_mutex);
    return drawLocked(context, text, font, rect, style);
}

Size TextEngine::sizeOfAttributedText(
    const AttributedText& text, const Font& baseFont, Size constraint, LineBreakMode lineBreakMode, float lineSpacing)
{
    std::lock_guard lock(s_mutex);
    PangoLayout* layout = makeLayout(
        text.text, baseFont, constraint.width, constraint.height, lineBreakMode, lineSpacing, TextAlignment::Left);
    // Applied before layoutSize, as in drawLocked, so that measured and drawn sizes agree for the
    // same rectangle and style.
    applyRuns(layout, text.runs);
    Size size = layoutSize(layout, constraint.width, constraint.height);
    g_object_unref(layout);
    return size;
}

Size TextEngine::drawAttributedTextInContext(
    cairo_t* context, const AttributedText& text, const Font& baseFont, Rect rect, const TextStyle& style)
{
    QV_ASSERT(context, "drawing text needs a context");
    std::lock_guard lock(s_mutex);
    return drawLocked(context, text.text, baseFont, rect, style, text.runs);
}

void TextEngine::setFontsFolder(const std::string& folder)
{
    std::lock_guard lock(s_mutex);
    library().setFontsFolder(folder);
}

void TextEngine::reset()
{
    std::lock_guard lock(s_mutex);
    library().reset();
}

} // namespace platform
