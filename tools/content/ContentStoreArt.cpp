#include "ContentStoreArt.h"

#include "ContentPictures.h"

#include "platform/ui/GraphicsContext.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace fs = std::filesystem;

// A named namespace: the unity build puts this file beside the other picture files.
namespace storeart {

Color storeRGB(int r, int g, int b, float a = 1)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a };
}

void roundedFill(GraphicsContext& c, const Rect& rect, float radius, const Color& colour)
{
    c.setFillColor(colour);
    c.beginPath();
    c.addRoundedRect(rect, radius);
    c.fillPath();
}

// The symbol of each category, drawn in a square of side s at (x, y).
void house(GraphicsContext& c, float x, float y, float s, const Color& colour)
{
    c.setFillColor(colour);
    c.beginPath();
    c.moveToPoint(Point { x + s * 0.5f, y + s * 0.1f });
    c.addLineToPoint(Point { x + s * 0.92f, y + s * 0.48f });
    c.addLineToPoint(Point { x + s * 0.08f, y + s * 0.48f });
    c.closePath();
    c.fillPath();
    c.fillRect(Rect::make(x + s * 0.2f, y + s * 0.46f, s * 0.6f, s * 0.42f));
    c.setFillColor(storeRGB(255, 255, 255, 0.85f));
    c.fillRect(Rect::make(x + s * 0.43f, y + s * 0.62f, s * 0.14f, s * 0.26f));
}

void paw(GraphicsContext& c, float x, float y, float s, const Color& colour)
{
    c.setFillColor(colour);
    c.fillEllipseInRect(Rect::make(x + s * 0.28f, y + s * 0.45f, s * 0.44f, s * 0.4f));
    for (auto [dx, dy] :
        { std::pair { 0.12f, 0.3f }, std::pair { 0.3f, 0.12f }, std::pair { 0.52f, 0.12f }, std::pair { 0.7f, 0.3f } })
        c.fillEllipseInRect(Rect::make(x + s * dx, y + s * dy, s * 0.18f, s * 0.22f));
}

void shop(GraphicsContext& c, float x, float y, float s, const Color& colour)
{
    c.setFillColor(colour);
    c.fillRect(Rect::make(x + s * 0.15f, y + s * 0.42f, s * 0.7f, s * 0.46f));
    for (int i = 0; i < 4; ++i) {
        c.setFillColor(i % 2 ? storeRGB(255, 255, 255) : colour);
        c.fillRect(Rect::make(x + s * (0.1f + 0.2f * float(i)), y + s * 0.22f, s * 0.2f, s * 0.2f));
    }
}

void tree(GraphicsContext& c, float x, float y, float s, const Color& colour)
{
    c.setFillColor(storeRGB(120, 80, 40));
    c.fillRect(Rect::make(x + s * 0.44f, y + s * 0.6f, s * 0.12f, s * 0.3f));
    c.setFillColor(colour);
    c.fillEllipseInRect(Rect::make(x + s * 0.18f, y + s * 0.1f, s * 0.64f, s * 0.58f));
}

void coins(GraphicsContext& c, float x, float y, float s, const Color&)
{
    for (int i = 0; i < 3; ++i) {
        c.setFillColor(storeRGB(196, 136, 20));
        c.fillEllipseInRect(Rect::make(x + s * 0.2f, y + s * (0.56f - 0.16f * float(i)), s * 0.6f, s * 0.3f));
        c.setFillColor(storeRGB(255, 210, 60));
        c.fillEllipseInRect(Rect::make(x + s * 0.24f, y + s * (0.56f - 0.16f * float(i)), s * 0.52f, s * 0.24f));
    }
}

void train(GraphicsContext& c, float x, float y, float s, const Color& colour)
{
    c.setFillColor(colour);
    c.fillRect(Rect::make(x + s * 0.12f, y + s * 0.38f, s * 0.56f, s * 0.34f));
    c.fillRect(Rect::make(x + s * 0.5f, y + s * 0.2f, s * 0.3f, s * 0.52f));
    c.setFillColor(storeRGB(40, 40, 40));
    for (float dx : { 0.2f, 0.44f, 0.66f })
        c.fillEllipseInRect(Rect::make(x + s * dx, y + s * 0.68f, s * 0.16f, s * 0.16f));
}

using Symbol = void (*)(GraphicsContext&, float, float, float, const Color&);

// The backdrop's shelf under the category names: the names lie 296 to 314 points down.
const Color kCategoryShelf = storeRGB(228, 208, 170);
constexpr float kCategoryShelfHeight = 28;

struct StoreCategoryArt {
    const char* category;
    Color tint;
    Symbol symbol;
};

std::vector<StoreCategoryArt> storeCategories()
{
    return {
        { "pet", storeRGB(236, 120, 150), paw },
        { "housing", storeRGB(90, 150, 220), house },
        { "business", storeRGB(240, 150, 60), shop },
        { "town_decoration", storeRGB(80, 170, 90), tree },
        { "currency_pack", storeRGB(230, 180, 40), coins },
        { "train", storeRGB(150, 100, 200), train },
    };
}

std::vector<ContentPicture> storePictures()
{
    std::vector<ContentPicture> pictures;
    static std::vector<std::string> names;
    names.clear();
    for (const StoreCategoryArt& art : storeCategories()) {
        names.push_back(std::string("Store_Icon_") + art.category);
        names.push_back(std::string("Store_Title_") + art.category);
        names.push_back(std::string("Store_Background_") + art.category);
    }
    size_t n = 0;
    for (const StoreCategoryArt& art : storeCategories()) {
        // A round button with the category's symbol.
        pictures.push_back({ names[n++].c_str(), 56, 56, [art](GraphicsContext& c, float w, float h) {
                                c.setFillColor(storeRGB(0, 0, 0, 0.25f));
                                c.fillEllipseInRect(Rect::make(3, 4, w - 4, h - 4));
                                c.setFillColor(storeRGB(255, 255, 255));
                                c.fillEllipseInRect(Rect::make(1, 1, w - 4, h - 4));
                                c.setFillColor(art.tint);
                                c.fillEllipseInRect(Rect::make(4, 4, w - 10, h - 10));
                                art.symbol(c, 12, 11, w - 26, storeRGB(255, 255, 255));
                            } });
        // The header's emblem beside the category's name.
        pictures.push_back({ names[n++].c_str(), 36, 36, [art](GraphicsContext& c, float w, float h) {
                                roundedFill(c, Rect::make(0, 0, w, h), 9, storeRGB(255, 255, 255, 0.95f));
                                roundedFill(c, Rect::make(3, 3, w - 6, h - 6), 7, art.tint);
                                art.symbol(c, 7, 6, w - 14, storeRGB(255, 255, 255));
                            } });
        // The screen's backdrop: the category's colour fading down, with soft stripes.
        pictures.push_back({ names[n++].c_str(), 480, 320, [art](GraphicsContext& c, float w, float h) {
                                for (int i = 0; i < 16; ++i) {
                                    const float t = float(i) / 15;
                                    Color band { art.tint.red * (1 - 0.35f * t) + 0.2f * (1 - t),
                                        art.tint.green * (1 - 0.35f * t) + 0.2f * (1 - t),
                                        art.tint.blue * (1 - 0.35f * t) + 0.2f * (1 - t), 1 };
                                    c.setFillColor(band);
                                    c.fillRect(Rect::make(0, h * float(i) / 16, w, h / 16 + 1));
                                }
                                c.setFillColor(storeRGB(255, 255, 255, 0.08f));
                                for (float x = -h; x < w; x += 48)
                                    c.fillRect(Rect::make(x + h / 2, 0, 18, h));
                                // A light shelf along the bottom, under the category buttons'
                                // names (small dark text, lost on the stripes), with a darker
                                // lip along its top.
                                c.setFillColor(kCategoryShelf);
                                c.fillRect(Rect::make(0, h - kCategoryShelfHeight, w, kCategoryShelfHeight));
                                c.setFillColor(storeRGB(176, 146, 100));
                                c.fillRect(Rect::make(0, h - kCategoryShelfHeight, w, 2));
                            } });
    }
    // The panel the grid lies on. The screen places the picture centred and 38 points left
    // and 4 up, so a picture 76 points wider than the screen ends at the screen's right edge:
    // the panel is drawn in its right 480 points, from the screen's left edge to its right
    // one (the tablet shows the store in the middle of its screen, and a panel past the
    // store's sides stood out over the town), and the 76 points off its left are left clear.
    // It starts right under the header, reaches the category buttons and is opaque, so the
    // backdrop's stripes stay behind it.
    pictures.push_back({ "Store_MenuPanel", 556, 232, [](GraphicsContext& c, float w, float h) {
                            const float left = w - 480;
                            roundedFill(c, Rect::make(left, 0, w - left, h), 12, storeRGB(255, 255, 255));
                            roundedFill(c, Rect::make(left + 5, 5, w - left - 10, h - 10), 9, storeRGB(250, 240, 214));
                            // A soft shade under the top rim.
                            c.setFillColor(storeRGB(232, 218, 186));
                            c.fillRect(Rect::make(left + 14, 5, w - left - 28, 3));
                        } });
    // The ring around the chosen category's button.
    pictures.push_back({ "Store_Focus", 64, 64, [](GraphicsContext& c, float w, float h) {
                            c.setFillColor(storeRGB(255, 230, 90, 0.95f));
                            c.fillEllipseInRect(Rect::make(0, 0, w, h));
                            c.setFillColor(storeRGB(255, 250, 200, 0.6f));
                            c.fillEllipseInRect(Rect::make(5, 5, w - 10, h - 10));
                        } });
    // The currency packs' pictures (the packs' "icon_name"): a pile of coins, a heap of gems.
    pictures.push_back({ "icon_coins", 96, 80, [](GraphicsContext& c, float w, float h) {
                            const std::pair<float, float> coins[]
                                = { { 0.1f, 0.5f }, { 0.46f, 0.5f }, { 0.28f, 0.3f }, { 0.28f, 0.08f } };
                            for (auto [x, y] : coins) {
                                c.setFillColor(storeRGB(200, 140, 20));
                                c.fillEllipseInRect(Rect::make(w * x, h * y, w * 0.44f, h * 0.42f));
                                c.setFillColor(storeRGB(250, 200, 50));
                                c.fillEllipseInRect(Rect::make(w * x + 4, h * y + 4, w * 0.44f - 8, h * 0.42f - 8));
                            }
                        } });
    pictures.push_back(
        { "icon_gems", 96, 80, [](GraphicsContext& c, float w, float h) {
             // A bunch of three carrots: the pack of the hard currency.
             const std::pair<float, float> carrots[] = { { 0.06f, 0.2f }, { 0.36f, 0.1f }, { 0.66f, 0.2f } };
             for (auto [x, y] : carrots) {
                 const float cw = w * 0.28f, ch = h * 0.74f, left = w * x, top = h * y;
                 c.setStrokeColor(storeRGB(60, 160, 50));
                 c.setLineWidth(cw * 0.14f);
                 c.setLineCap(LineCap::Round);
                 c.beginPath();
                 for (float dx : { -0.25f, 0.0f, 0.25f }) {
                     c.moveToPoint(Point { left + cw * 0.5f, top + ch * 0.22f });
                     c.addLineToPoint(Point { left + cw * (0.5f + dx), top });
                 }
                 c.strokePath();
                 c.setFillColor(storeRGB(240, 120, 25));
                 c.beginPath();
                 c.moveToPoint(Point { left, top + ch * 0.24f });
                 c.addQuadCurveToPoint(
                     Point { left + cw * 0.5f, top + ch * 0.1f }, Point { left + cw, top + ch * 0.24f });
                 c.addLineToPoint(Point { left + cw * 0.5f, top + ch });
                 c.closePath();
                 c.fillPath();
                 c.setFillColor(storeRGB(255, 190, 120));
                 c.fillRect(Rect::make(left + cw * 0.25f, top + ch * 0.3f, cw * 0.14f, ch * 0.3f));
             }
         } });
    // Two carrots on a green plate: the offer wall's button.
    pictures.push_back({ "Icon_FreeCarrots", 104, 58, [](GraphicsContext& c, float w, float h) {
                            roundedFill(c, Rect::make(0, 0, w, h), 12, storeRGB(60, 150, 60));
                            roundedFill(c, Rect::make(3, 3, w - 6, h - 6), 10, storeRGB(110, 200, 90));
                            for (float x : { 30.0f, 56.0f }) {
                                c.setFillColor(storeRGB(245, 130, 30));
                                c.beginPath();
                                c.moveToPoint(Point { x, 8 });
                                c.addLineToPoint(Point { x + 16, 8 });
                                c.addLineToPoint(Point { x + 8, 34 });
                                c.closePath();
                                c.fillPath();
                                c.setFillColor(storeRGB(40, 140, 40));
                                c.fillEllipseInRect(Rect::make(x + 3, 2, 10, 8));
                            }
                        } });
    // The sale badge the store's badge definitions name (a red star, white text), large
    // enough to hold its word; the page badge and the pet book's dream badge are drawn with
    // the train screen's art.
    pictures.push_back({ "Badge_Sale", 44, 40, [](GraphicsContext& c, float w, float h) {
                            // A twelve-pointed red star.
                            const float cx = w / 2, cy = h / 2;
                            c.beginPath();
                            for (int i = 0; i < 24; ++i) {
                                const float angle = float(i) * std::numbers::pi_v<float> / 12;
                                const float r = i % 2 ? 0.78f : 1.0f;
                                const float x = cx + r * (w / 2 - 1.5f) * std::cos(angle);
                                const float y = cy + r * (h / 2 - 1.5f) * std::sin(angle);
                                i == 0 ? c.moveToPoint(Point { x, y }) : c.addLineToPoint(Point { x, y });
                            }
                            c.closePath();
                            c.setFillColor(storeRGB(226, 52, 52));
                            c.setStrokeColor(storeRGB(255, 255, 255));
                            c.setLineWidth(1.5f);
                            c.drawPath(PathDrawingMode::FillStroke);
                        } });
    // The circle behind a dream's picture in the item popup.
    pictures.push_back({ "Circle", 28, 28, [](GraphicsContext& c, float w, float h) {
                            c.setFillColor(storeRGB(255, 255, 255, 0.9f));
                            c.fillEllipseInRect(Rect::make(0, 0, w, h));
                        } });
    return pictures;
}

} // namespace storeart

namespace ContentStoreArt {

std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(storeart::storePictures());
}

Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    for (const ContentPicture& picture : storeart::storePictures()) {
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            if (Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentStoreArt
