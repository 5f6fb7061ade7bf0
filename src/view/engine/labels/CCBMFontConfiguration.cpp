/*
 * Reads a text font description into glyph rectangles, kerning amounts and the name of the atlas
 * image. FNTConfigLoadFile looks in a cache first and otherwise has a configuration read the file
 * and parse it line by line. Values are picked by their position among the "=" signs of a line,
 * not by their key, so the order of fields matters. The first error ends the load and is passed up
 * as an Expected, and only successful loads are cached.
 */
#include "view/engine/labels/CCBMFontConfiguration.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/support/CCFileUtils.h"
#include "view/engine/support/ccMacros.h"

#include <climits>
#include <map>
#include <string_view>
#include <vector>

namespace {

// Font descriptions are a few kilobytes; anything far larger is not one.
constexpr size_t kMaxFontFileBytes = 16 * 1024 * 1024;

// Numbered from 1 upward, so inserting a code in the middle changes those after it.
enum FontErrorCode : int64_t { kUnreadable = 1, kPageTooLarge, kPageCount, kPageNumber, kNoImage, kCharID };

// Logs the message and wraps the same text in the error, so callers needn't log it again.
platform::Error fontError(FontErrorCode code, const std::string& message)
{
    LLOG_ERROR(LogGroup::Labels, "%s", message);
    return platform::Error(CCBMFontErrorDomain, code,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

// The leading integer of `piece`: blanks skipped, an optional sign, digits up to the first
// other character; 0 without digits. Saturates instead of overflowing.
int64_t leadingInteger(std::string_view piece)
{
    size_t at = 0;
    while (at < piece.size() && (piece[at] == ' ' || piece[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < piece.size() && (piece[at] == '-' || piece[at] == '+'))
        negative = piece[at++] == '-';
    int64_t value = 0;
    // The cap is far beyond 32 bits, yet small enough that another times ten still fits 64 bits,
    // however many digits follow.
    for (; at < piece.size() && piece[at] >= '0' && piece[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (piece[at] - '0'), int64_t(1) << 40);
    return negative ? -value : value;
}

// Narrows to 32 bits by stopping at the limits: an overlong number becomes INT32_MAX instead of
// wrapping to something arbitrary.
int32_t clamped(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A line split at every "=": piece n is what follows the n-th "=".
class Values {
public:
    // For "char id=65 x=2 y=3" the pieces are "char id", "65 x", "2 y" and "3", so value(1) is 65
    // and value(3) is 3. The pieces point into the line's text, which must outlive this object.
    explicit Values(std::string_view line)
    {
        size_t start = 0;
        for (size_t at = line.find('='); at != std::string_view::npos; at = line.find('=', start)) {
            m_pieces.push_back(line.substr(start, at - start));
            start = at + 1;
        }
        m_pieces.push_back(line.substr(start));
    }
    // A piece past the end is empty and reads as 0, so a short line yields zeros, not an error.
    std::string_view piece(size_t n) const { return n < m_pieces.size() ? m_pieces[n] : std::string_view(); }
    int64_t value(size_t n) const { return leadingInteger(piece(n)); }

private:
    std::vector<std::string_view> m_pieces;
};

// Keeps the slash, so a file name can be appended directly: "fonts/a.fnt" gives "fonts/", and a
// name without a folder gives an empty string.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Keyed by the font file name exactly as the caller wrote it; two spellings of one file are loaded
// separately.
std::map<std::string, Ref<CCBMFontConfiguration>>& configurations()
{
    static platform::SharedSlot<std::map<std::string, Ref<CCBMFontConfiguration>>> cache;
    return cache.value();
}

} // namespace

// A configuration that fails halfway is dropped here, so callers never receive a partly filled
// one.
platform::Expected<Ref<CCBMFontConfiguration>> CCBMFontConfiguration::configurationWithFNTFile(
    const std::string& fntFile)
{
    Ref<CCBMFontConfiguration> configuration = makeRef<CCBMFontConfiguration>();
    if (auto loaded = configuration->initWithFNTfile(fntFile); !loaded)
        return loaded.error();
    return configuration;
}

platform::Expected<void> CCBMFontConfiguration::initWithFNTfile(const std::string& fntFile)
{
    purgeKerningDictionary();
    std::string path = CCFileUtils::fullPathFromRelativePath(fntFile);
    // A font file is outside data: one too large to be a font is refused before it is read.
    platform::Expected<std::vector<uint8_t>> contents = path.empty()
        ? platform::Expected<std::vector<uint8_t>>(platform::Error("NSCocoaErrorDomain", 260))
        : platform::readFile(path, kMaxFontFileBytes);
    // A name that resolved to no path arrives here as an error too, so both cases are reported
    // alike.
    if (!contents)
        return fontError(kUnreadable,
            platform::stringWithFormat("engine: Error parsing FNTfile: %@", contents.error().localizedDescription()));
    // Passes the name as given, not the full path, because the atlas name is built from its
    // folder.
    return parseConfigFile_contents(std::string(contents->begin(), contents->end()), fntFile);
}

// Returns at the first bad line, leaving what earlier lines set in place. Lines with an unknown
// beginning are skipped.
platform::Expected<void> CCBMFontConfiguration::parseConfigFile_contents(
    const std::string& contents, const std::string& fntFile)
{
    const int64_t maxTextureSize = CCConfiguration::sharedConfiguration()->maxTextureSize();
    std::string_view text = contents;
    size_t start = 0;
    // A text ending in a newline gets one more pass with an empty line, which matches no branch.
    // After the last line start is beyond the size, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;

        if (line.starts_with("info face")) {
            // Padding is not read (see parseInfoArguments).
        } else if (line.starts_with("common lineHeight")) {
            // In "common lineHeight=32 base=26 scaleW=256 scaleH=256 pages=1", values 3 and 4 are
            // the page's width and height and value 5 is the page count.
            Values values(line);
            m_commonHeight = uint32_t(values.value(1));
            if (values.value(3) > maxTextureSize || values.value(4) > maxTextureSize)
                return fontError(kPageTooLarge, "CCLabelBMFont: page can't be larger than supported");
            if (values.value(5) != 1)
                return fontError(kPageCount, "CCBitfontAtlas: only supports 1 page");
        } else if (line.starts_with("page id")) {
            Values values(line);
            if (values.value(1) != 0)
                return fontError(kPageNumber, "XXX: LabelBMFont only supports 1 page");
            std::string_view quoted = values.piece(2);
            size_t open = quoted.find('"');
            std::string_view name;
            if (open != std::string_view::npos) {
                name = quoted.substr(open + 1);
                // Without a closing quote, the rest of the piece is taken as the name.
                name = name.substr(0, name.find('"'));
            }
            if (name.empty())
                return fontError(kNoImage, "LabelBMFont file could not be found");
            m_atlasName = folderOf(fntFile) + std::string(name);
        } else if (line.starts_with("chars c")) {
        } else if (line.starts_with("char")) {
            // Lines starting with "chars c" were caught by the branch before; tested after this
            // one, they would be read as a glyph.
            Values values(line);
            int64_t charID = values.value(1);
            // The ID indexes the glyph array directly, so this check must come before the access.
            if (charID < 0 || charID >= int64_t(kCCBMFontMaxChars))
                return fontError(kCharID, "BitmpaFontAtlas: CharID bigger than supported");
            BMFontDef& definition = m_BMFontArray[size_t(charID)];
            definition.charID = uint32_t(charID);
            definition.rect = CGRectMake(
                float(values.value(2)), float(values.value(3)), float(values.value(4)), float(values.value(5)));
            definition.xOffset = clamped(values.value(6));
            definition.yOffset = clamped(values.value(7));
            definition.xAdvance = clamped(values.value(8));
        } else if (line.starts_with("kernings count")) {
        } else if (line.starts_with("kerning first")) {
            Values values(line);
            // The first character goes in the high 16 bits and the second in the low 16: 65
            // followed by 86 gives 4259926. Lookups through kerningAmount must pack the pair the
            // same way.
            int32_t key = int32_t((uint32_t(values.value(1)) << 16) | (uint32_t(values.value(2)) & 0xFFFF));
            // A pair listed twice keeps its last amount.
            m_kerningDictionary[key] = clamped(values.value(3));
        }
    }
    // Catches a description with no page line, which would otherwise load without an image.
    if (m_atlasName.empty())
        return fontError(kNoImage, "LabelBMFont file could not be found");
    return {};
}

void CCBMFontConfiguration::parseInfoArguments(const std::string& line)
{
    // Eleven blank-separated pieces in, four comma-separated numbers: top, right, bottom, left.
    size_t at = 0;
    // Each round steps past one blank, so ten rounds reach the eleventh piece. A line with fewer
    // blanks leaves the padding as it was.
    for (int skipped = 0; skipped < 10 && at != std::string::npos; ++skipped) {
        at = line.find(' ', at);
        if (at != std::string::npos)
            ++at;
    }
    if (at == std::string::npos)
        return;
    std::string_view piece = std::string_view(line).substr(at);
    size_t equals = piece.find('=');
    if (equals != std::string_view::npos)
        piece = piece.substr(equals + 1);
    int32_t* fields[] = { &m_padding.top, &m_padding.right, &m_padding.bottom, &m_padding.left };
    // For "padding=1,2,3,4 spacing=1,1" the last field reads 4, since the number ends at the
    // blank. If there are fewer than four numbers, the remaining fields keep their values.
    for (int32_t* field : fields) {
        *field = clamped(leadingInteger(piece));
        size_t comma = piece.find(',');
        if (comma == std::string_view::npos)
            break;
        piece = piece.substr(comma + 1);
    }
}

// A pair that isn't listed needs no adjustment, so it gives 0.
int32_t CCBMFontConfiguration::kerningAmount(int32_t key) const
{
    auto found = m_kerningDictionary.find(key);
    return found == m_kerningDictionary.end() ? 0 : found->second;
}

std::string CCBMFontConfiguration::description() const
{
    return platform::stringWithFormat("<%@ = %08X | Kernings:%d | Image = %@>", ccClassName(*this),
        uint32_t(uintptr_t(this)), int32_t(m_kerningDictionary.size()), m_atlasName);
}

platform::Expected<Ref<CCBMFontConfiguration>> FNTConfigLoadFile(const std::string& fntFile)
{
    auto& cache = configurations();
    if (auto found = cache.find(fntFile); found != cache.end())
        return found->second;
    auto configuration = CCBMFontConfiguration::configurationWithFNTFile(fntFile);
    // A failure isn't remembered: the next call with that name tries the file again.
    if (configuration)
        cache.emplace(fntFile, *configuration);
    return configuration;
}

// After this, the next load of each font reads its file anew and makes a separate configuration.
void FNTConfigRemoveCache()
{
    configurations().clear();
}
