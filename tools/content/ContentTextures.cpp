/*
 * Turns the JSON list of textures and frames into packed RGBA4444 textures and a catalog for each
 * of two sizes. Reading checks the list and settles for each frame its colour, its painter if
 * there is one, and the part of the canvas it keeps. The limit check and the writing then run the
 * same shelf packing, so the layout that was checked is the layout written. Writing goes folder by
 * folder: pack, paint all frames into one RGBA buffer, encode, compress, and store the catalog
 * last. The art is not changed after reading; the halved size exists only as a divisor passed
 * along.
 */
#include "ContentTextures.h"

#include "CCZWriter.h"
#include "CatalogWriter.h"
#include "ContentLootArt.h"
#include "ContentTownArt.h"
#include "PVRWriter.h"

#include "base/core/LZip.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace fs = std::filesystem;

namespace {

// The error texts spell this limit out as 2048, so they have to change with it. The uint16_t casts
// in write also rely on it.
constexpr uint32_t kArtMaxSide = 2048;
constexpr uint32_t kArtPadding = 2; // between frames, so filtering never reaches a neighbour
constexpr uint32_t kArtPVRTypeRGBA4444 = 0x10;

// Failures here share one domain and code, so the message alone tells them apart and has to name
// the file, texture or frame.
platform::Error artError(const std::string& message)
{
    return platform::Error("ContentPackErrorDomain", 3,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(message) } }));
}

// Accepts the bytes 0x21 to 0x7E except the slash, because a texture's name becomes part of a file
// path. Taking each byte as unsigned keeps those from 0x80 up from comparing as negative.
bool artNameIsPlain(const std::string& name)
{
    return !name.empty()
        && std::all_of(name.begin(), name.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F && c != '/'; });
}

// A colour of the frame's own when the source gives none.
std::array<uint8_t, 4> artColourOfName(const std::string& name)
{
    // FNV-1a over the name's bytes: the same name gives the same colour on each run.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    // Each channel lands in 64 to 223, which leaves room for the darker rim and the lighter mark
    // to show.
    return { uint8_t(64 + hash % 160), uint8_t(64 + (hash >> 8) % 160), uint8_t(64 + (hash >> 16) % 160), 255 };
}

// A frame's rectangle in texels of the texture at the size being packed, without its padding.
struct ArtPlacement {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Shelves, tallest frames first (equal heights keep their order), rows at most
// kArtMaxSide wide. Returns the placements in frame order and the texture size.
std::vector<ArtPlacement> artShelfPack(
    const std::vector<ContentTextures::Frame>& frames, uint32_t divisor, uint32_t& width, uint32_t& height)
{
    std::vector<ArtPlacement> placed(frames.size());
    // Sides are divided rounding down but stay at least 1: at divisor 2 a side of 25 becomes 12
    // and a side of 1 stays 1.
    for (size_t i = 0; i < frames.size(); ++i)
        placed[i] = { 0, 0, std::max(1u, frames[i].width / divisor), std::max(1u, frames[i].height / divisor) };
    // Indexes are sorted instead of the placements, so that placed[i] still belongs to frames[i]
    // for the callers.
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(
        order.begin(), order.end(), [&](size_t a, size_t b) { return placed[a].height > placed[b].height; });
    uint32_t x = 0, y = 0, rowHeight = 0;
    width = height = 0;
    for (size_t i : order) {
        ArtPlacement& p = placed[i];
        // A frame at the start of a row is not wrapped, which would leave an empty row above it.
        // For example, after two frames 1000 wide x is 2004, so one 100 wide would end at 2104 and
        // opens a new row.
        if (x > 0 && x + p.width > kArtMaxSide) {
            y += rowHeight + kArtPadding;
            x = rowHeight = 0;
        }
        p.x = x;
        p.y = y;
        x += p.width + kArtPadding;
        rowHeight = std::max(rowHeight, p.height);
        width = std::max(width, p.x + p.width);
        // The height is not limited here; the callers compare it with kArtMaxSide.
        height = std::max(height, p.y + p.height);
    }
    // Even sides: devices that upload even widths only then need no padding.
    width += width & 1;
    // An odd side grows by one, 37 to 38. As the limit itself is even, rounding cannot push a
    // fitting side past it.
    height += height & 1;
    return placed;
}

// Overwrites texels without blending. The buffer must start out clear, since the texels outside a
// diamond are skipped.
void artDrawFrame(
    std::vector<uint8_t>& rgba, uint32_t textureWidth, const ContentTextures::Frame& frame, const ArtPlacement& at)
{
    const float halfW = float(at.width) / 2, halfH = float(at.height) / 2;
    const uint32_t markW = std::max(1u, at.width / 4), markH = std::max(1u, at.height / 4);
    for (uint32_t r = 0; r < at.height; ++r) {
        for (uint32_t c = 0; c < at.width; ++c) {
            // Places the texel's centre on a scale from -1 to 1 across the frame. With a width of
            // 4, columns 0 and 3 give -0.75 and 0.75, so a 4 x 4 diamond loses its corners (0.75 +
            // 0.75 > 1).
            const float dx = (float(c) + 0.5f - halfW) / halfW, dy = (float(r) + 0.5f - halfH) / halfH;
            if (frame.diamond && std::abs(dx) + std::abs(dy) > 1)
                continue;
            std::array<uint8_t, 4> colour = frame.colour;
            const bool rim = r == 0 || c == 0 || r + 1 == at.height || c + 1 == at.width;
            if (rim && !frame.diamond) {
                // The rim has three fifths of the colour, 200 becoming 120; alpha is left alone.
                for (int i = 0; i < 3; ++i)
                    colour[size_t(i)] = uint8_t(colour[size_t(i)] * 3 / 5);
            } else if (!frame.diamond && r < markH && c < markW && at.width >= 8 && at.height >= 8) {
                // The mark cuts the distance to white to a third: 200 becomes 255 - 55 / 3 = 237.
                // Frames under 8 texels on either side go without it.
                for (int i = 0; i < 3; ++i)
                    colour[size_t(i)] = uint8_t(255 - (255 - colour[size_t(i)]) / 3);
            }
            std::copy(colour.begin(), colour.end(), rgba.begin() + (size_t(at.y + r) * textureWidth + at.x + c) * 4);
        }
    }
}

} // namespace

std::vector<uint8_t> ContentTextures::townPicture(
    const content::RigPartPainter& painter, uint32_t width, uint32_t height, uint32_t divisor)
{
    std::vector<uint8_t> full(size_t(width) * height * 4, 0);
    // The picture gets a buffer of its own, so its origin is 0, 0 and its row length is its width.
    painter(full, width, 0, 0, width, height);
    if (divisor <= 1)
        return full;
    // The same sizes as the packing's: at least one texel a side.
    const uint32_t w = std::max(1u, width / divisor), h = std::max(1u, height / divisor);
    std::vector<uint8_t> small(size_t(w) * h * 4, 0);
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            // Colours weighted by their alpha, so clear texels bring no colour in.
            uint32_t sum[4] = {}, count = 0;
            // The clipping matters when a side is shorter than the divisor and was raised to one
            // texel. A remainder is dropped instead: a width of 5 at divisor 2 gives two texels
            // from columns 0 to 3.
            for (uint32_t j = r * divisor; j < std::min(height, (r + 1) * divisor); ++j) {
                for (uint32_t i = c * divisor; i < std::min(width, (c + 1) * divisor); ++i) {
                    const uint8_t* p = &full[(size_t(j) * width + i) * 4];
                    for (int k = 0; k < 3; ++k)
                        sum[k] += uint32_t(p[k]) * p[3];
                    sum[3] += p[3];
                    ++count;
                }
            }
            uint8_t* out = &small[(size_t(r) * w + c) * 4];
            // A wholly clear block stays zero, and the division by the alpha sum below is avoided.
            if (count == 0 || sum[3] == 0)
                continue;
            // Adding half the divisor rounds to nearest. Two opaque texels of 200 and two clear
            // ones give colour 200 with alpha (510 + 2) / 4 = 128, not a darkened 100.
            for (int k = 0; k < 3; ++k)
                out[k] = uint8_t((sum[k] + sum[3] / 2) / sum[3]);
            out[3] = uint8_t((sum[3] + count / 2) / count);
        }
    }
    return small;
}

platform::Expected<ContentTextures> ContentTextures::read(const fs::path& contentDir)
{
    ContentTextures art;
    const fs::path file = contentDir / "textures" / "catalog.json";
    // Having no list is a success with no textures, for which write makes no folders.
    if (!platform::fileExists(file))
        return art;
    platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(file);
    if (!bytes)
        return artError(file.string() + ": " + bytes.error().localizedDescription());
    platform::Expected<platform::Value> json
        = platform::parseJSON(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!json)
        return artError(file.string() + ": " + json.error().localizedDescription());
    // Textures and frames share this one set, so a frame cannot take a texture's name either.
    std::set<std::string> names;
    for (const platform::Value& textureValue : (*json)["textures"].arrayItems()) {
        Texture texture;
        texture.name = textureValue["name"].stringValue();
        if (!artNameIsPlain(texture.name) || !names.insert(texture.name).second)
            return artError(file.string() + ": texture \"" + texture.name + "\" has no name of its own");
        for (const platform::Value& frameValue : textureValue["frames"].arrayItems()) {
            Frame frame;
            frame.name = frameValue["name"].stringValue();
            const platform::Value& size = frameValue["size"];
            // Negative sizes become 0 before the unsigned cast, where they would turn huge, and
            // the size check below then refuses them.
            frame.width = uint32_t(std::max<int64_t>(0, size[0].intValue()));
            frame.height = uint32_t(std::max<int64_t>(0, size[1].intValue()));
            frame.diamond = frameValue["shape"].stringValue() == "diamond";
            frame.colour = artColourOfName(frame.name);
            if (frameValue["colour"].isArray()) {
                for (size_t i = 0; i < 4; ++i)
                    frame.colour[i] = uint8_t(std::clamp<int64_t>(frameValue["colour"][i].intValue(), 0, 255));
            }
            // The first painter found wins: pet rig, then town, then loot. If none knows the name
            // the painter stays empty and write draws the flat shape.
            frame.painter = content::samplePetRigPainter(frame.name);
            if (!frame.painter) {
                frame.painter = content::sampleTownPainter(frame.name);
                frame.town = bool(frame.painter);
            }
            // The canvas has to be noted before the town's box shrinks width and height, because
            // the town painter lays its picture out by the whole canvas.
            frame.canvasWidth = frame.width;
            frame.canvasHeight = frame.height;
            if (!frame.painter)
                frame.painter = content::sampleLootPainter(frame.name);
            if (!artNameIsPlain(frame.name) || !names.insert(frame.name).second)
                return artError(file.string() + ": frame \"" + frame.name + "\" is named twice or badly");
            // Must come before the box is asked for, since finding a building's box paints its
            // whole canvas in memory.
            if (frame.width == 0 || frame.height == 0 || frame.width > kArtMaxSide || frame.height > kArtMaxSide)
                return artError(file.string() + ": frame \"" + frame.name + "\" has a size outside 1 to 2048");
            if (frame.town) {
                const content::TownPictureBox box
                    = content::sampleTownPictureBox(frame.name, frame.width, frame.height);
                // A trimmed box has even offsets and sides, so halving is exact. On a canvas 200
                // wide drawn from column 31 up to 171, the smaller margin is 29, the offset 26 and
                // the width 148; at half size these are 13 and 74.
                frame.canvasX = box.x;
                frame.canvasY = box.y;
                frame.width = box.width;
                frame.height = box.height;
            }
            texture.frames.push_back(std::move(frame));
        }
        art.m_textures.push_back(std::move(texture));
    }
    return art;
}

platform::Expected<void> ContentTextures::checkLimits() const
{
    // One catalog per folder names every texture and every frame with u16 indexes.
    const size_t frames = frameCount();
    if (m_textures.size() + frames > 0xFFFF)
        return artError(std::to_string(m_textures.size()) + " textures and " + std::to_string(frames)
            + " frames are more names than one texture catalog holds (65535)");
    // Both sizes are packed because fitting at one does not settle the other: padding stays 2
    // texels and sides stop at 1.
    for (uint32_t divisor : { 1u, 2u }) {
        for (const Texture& texture : m_textures) {
            uint32_t width = 0, height = 0;
            artShelfPack(texture.frames, divisor, width, height);
            if (width > kArtMaxSide || height > kArtMaxSide)
                return artError(texture.name + ": its frames need more than 2048 x 2048");
        }
    }
    return {};
}

size_t ContentTextures::frameCount() const
{
    size_t count = 0;
    for (const Texture& texture : m_textures)
        count += texture.frames.size();
    return count;
}

// The names returned are relative to outDir, in the order written. A failure ends the work at once
// and leaves the files already written in place.
platform::Expected<std::vector<std::string>> ContentTextures::write(
    const fs::path& outDir, const std::function<void(const std::string&)>& onWritten) const
{
    std::vector<std::string> written;
    if (m_textures.empty())
        return written;
    for (const auto& [folder, divisor] : { std::pair<std::string, uint32_t>("textures-hd", 1), { "textures", 2 } }) {
        if (platform::Expected<void> made = platform::createDirectories(outDir / folder); !made)
            return artError((outDir / folder).string() + ": " + made.error().localizedDescription());
        // A fresh catalog for each folder, so texture indexes start again at 0.
        content::CatalogContents catalog;
        for (const Texture& texture : m_textures) {
            uint32_t width = 0, height = 0;
            const std::vector<ArtPlacement> placed = artShelfPack(texture.frames, divisor, width, height);
            // Repeated here because checkLimits is a separate call, and the casts to uint16_t
            // below need the bound.
            if (width > kArtMaxSide || height > kArtMaxSide)
                return artError(texture.name + ": its frames need more than 2048 x 2048");
            // Starts clear: the town painters blend over what is there, and the padding between
            // frames must stay transparent.
            std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
            // Taken before the texture is added, so it is the index the new entry gets and the one
            // its frames refer to.
            const uint16_t textureIndex = uint16_t(catalog.textures.size());
            const std::string name = folder + "/" + texture.name + ".pvr.ccz";
            catalog.textures.push_back({ name, uint16_t(width), uint16_t(height), kArtPVRTypeRGBA4444 });
            for (size_t i = 0; i < texture.frames.size(); ++i) {
                const Frame& frame = texture.frames[i];
                if (frame.painter && frame.town) {
                    // The kept part of the whole canvas.
                    const ArtPlacement& at = placed[i];
                    const std::vector<uint8_t> picture
                        = townPicture(frame.painter, frame.canvasWidth, frame.canvasHeight, divisor);
                    // Must match the row length townPicture gives its result, or the copied rows
                    // would slip sideways.
                    const uint32_t pictureWidth = std::max(1u, frame.canvasWidth / divisor);
                    const uint32_t x0 = frame.canvasX / divisor, y0 = frame.canvasY / divisor;
                    for (uint32_t r = 0; r < at.height; ++r)
                        std::copy_n(picture.begin() + ptrdiff_t((size_t(y0 + r) * pictureWidth + x0) * 4),
                            size_t(at.width) * 4, rgba.begin() + ptrdiff_t((size_t(at.y + r) * width + at.x) * 4));
                } else if (frame.painter)
                    texture.frames[i].painter(rgba, width, placed[i].x, placed[i].y, placed[i].width, placed[i].height);
                else
                    artDrawFrame(rgba, width, texture.frames[i], placed[i]);
                catalog.frames.push_back({ texture.frames[i].name, uint16_t(placed[i].x), uint16_t(placed[i].y),
                    uint16_t(placed[i].width), uint16_t(placed[i].height), false, textureIndex });
            }
            // The pixels are moved into the image, so rgba must not be used after this.
            platform::Image image(width, height, std::move(rgba));
            // Context textures are drawn as premultiplied.
            const std::vector<uint8_t> pvr = PVRWriter::fileData(image, PVRWriter::Format::RGBA4444, true);
            platform::Expected<std::vector<uint8_t>> ccz = CCZWriter::fileData(pvr);
            if (!ccz)
                return artError(name + ": " + ccz.error().localizedDescription());
            if (platform::Expected<void> ok = platform::writeFileAtomically(outDir / name, *ccz); !ok)
                return artError(name + ": " + ok.error().localizedDescription());
            written.push_back(name);
            // The callback is empty by default, and calling an empty std::function throws.
            if (onWritten)
                onWritten(name);
        }
        std::string error;
        const std::vector<uint8_t> bytes = content::writeCatalog(catalog, error);
        // An empty result is how writeCatalog reports failure, with the reason in error.
        if (bytes.empty())
            return artError(folder + ": " + error);
        platform::Expected<std::vector<uint8_t>> packed = NSData::deflate(bytes);
        if (!packed)
            return artError(folder + ": " + packed.error().localizedDescription());
        // The catalog follows its folder's textures, so a failure among them does not leave a new
        // catalog naming files that were not written.
        const std::string catalogName = folder + ".catalog.ltc.gz";
        if (platform::Expected<void> ok = platform::writeFileAtomically(outDir / catalogName, *packed); !ok)
            return artError(catalogName + ": " + ok.error().localizedDescription());
        // One name for each texture plus this one, over two folders, adds up to the 2 * (n + 1)
        // that fileCount gives.
        written.push_back(catalogName);
        if (onWritten)
            onWritten(catalogName);
    }
    return written;
}
