// qv-hud's sheets: every frame preset, every price tag kind and the store badges, each
// on one PNG with its name under it.

#include "HudProbe.h"

#include "game/model/definitions/LStringTable.h"
#include "game/store/catalogue/LStoreCurrency.h"
#include "game/store/catalogue/LStoreLock.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVPriceFrame.h"

#include <cstdlib>
#include <functional>
#include <optional>

using namespace platform;
namespace P = QVFramePresets;

namespace {

// Three scenes each build a grid on a window as large as the landscape screen, fill its cells with
// real game widgets and hand the window to the probe, which writes one PNG. A scene asks the grid
// for the next cell, makes a widget with the returned rectangle, adds it to the page and then
// applies the look to be shown. The running cell count is the only layout state, so the order of
// calls decides where things land. A scene's result is that of its shot; the measurements printed
// on the way do not affect it.
struct Sheet {
    Ref<Window> window;
    Ref<View> page;
    int columns;
    Size cell;
    int count = 0;

    // The window and the page share the same bounds, so cell positions on the page are also
    // positions in the picture. Nothing checks that the cells fit: the caller picks columns and
    // cell size to suit what it will place.
    Sheet(Rect bounds, int columnCount, Size cellSize)
        : window(Window::windowWithFrame(bounds))
        , page(makeRef<View>(bounds))
        , columns(columnCount)
        , cell(cellSize)
    {
        page->setBackgroundColor(Color { 0.86f, 0.90f, 0.93f, 1 });
        window->addSubview(*page);
        window->makeKeyAndVisible();
    }
    // The next cell's area for a view of the size, with the name under it.
    Rect place(Size size, const std::string& name)
    {
        // Cells fill row by row. With 8 columns, the tenth call finds count at 9 and gets column
        // 1, row 1. Each call uses up a cell, even if the caller never adds a view there.
        int column = count % columns, row = count / columns;
        ++count;
        // The 4 point margin here matches the 8 that callers take off the screen width before
        // dividing it into columns, which leaves 4 points free at the right as well.
        Point origin { 4 + float(column) * cell.width, 4 + float(row) * cell.height };
        auto label = makeRef<Label>(Rect::make(origin.x, origin.y + cell.height - 12, cell.width - 4, 11));
        label->setText(name);
        label->setFont(Font::fontWithName_size("Helvetica", 7));
        label->setTextColor(Color { 0.1f, 0.1f, 0.2f, 1 });
        page->addSubview(*label);
        // The view is centred across the cell less its 4 point gap and starts 2 points down. Its
        // size is used as given, so a height above cell.height - 14 runs into the name label.
        return Rect::make(origin.x + (cell.width - 4 - size.width) / 2, origin.y + 2, size.width, size.height);
    }
};

// The currency is looked up by its name in the store's currencies, so the definitions and the
// store must have been set up before a scene calls this.
Ref<LStoreAmount> amount(int32_t value, const char* currency)
{
    return LStoreAmount::initWithValue_currency(value, LStoreCurrency::currencyWithName(currency));
}

} // namespace

bool runPresetSheet(HudProbe& probe)
{
    Rect bounds = Screen::mainScreen().landscapeBounds();
    // Eight columns and eight rows give 64 cells. The 49 table entries, four progress bars and
    // three single views below take 56 of them, so seven rows are filled and one is left for new
    // presets.
    Sheet sheet(bounds, 8, { (bounds.size.width - 8) / 8, (bounds.size.height - 8) / 8 });
    using Look = std::function<void(LFrame&)>;
    struct Entry {
        const char* name;
        Look look;
    };
    // The table's order is the order on the sheet. Presets that need only the frame are named
    // directly; a lambda wraps those that take more arguments, build on another preset or need a
    // colour set by hand.
    const Entry entries[] = {
        { "TrainCellButton", P::setupAsTrainCellButton },
        { "BubbleLabel", P::setAsWhiteBackgroundedBubbleLabelFrame },
        { "TitleBubble", P::setAsWhiteBackgroundedTitleBubbleFrame },
        { "StoreBackground", P::setupAsStoreBackgroundFrame },
        { "CategoryFrame", P::setupAsCategoryFrame },
        { "CategoryHighlit", [](LFrame& f) { P::setupAsCategoryFrame(f), P::setCategoryFrameHighlight(f, true); } },
        { "CategoryLabel", P::setupAsCategoryFrameLabel },
        { "CategoryLabelHi", [](LFrame& f) { P::setCategoryFrameLabelHighlight(f, true); } },
        { "BlueMenuBG", P::setupAsBlueMenuBGFrame },
        { "Transparent", P::setupAsTransparent },
        { "SmallDialogButton", P::setupAsRQSmallDialogButton },
        { "PopupBoardTitle", P::setAsPopupBoardTitle },
        { "MenuCloseButton", P::setupAsRQMenuCloseButton },
        { "ProductIcon", P::setupAsRQPropertyProductIconFrame },
        { "BldgMgmtBG", P::setupAsRQBuildingManagementBGFrame },
        { "BldgMgmtButton", P::setupAsRQBuildingManagementButtonFrame },
        { "BldgMgmtContent", P::setupAsRQBuildingManagementContentFrame },
        { "ChooseCategory", P::setupAsRQBuildingChooseCategory },
        { "MenuBG", P::setupAsRQMenuBGFrame },
        { "MenuBGNoCorners", P::setupAsRQMenuBGFrameNoCorners },
        { "MenuContent", P::setupAsRQMenuContentFrame },
        { "MenuContentNoCorn", P::setupAsRQMenuContentFrameNoCorners },
        { "MenuButton", P::setupAsRQMenuButtonFrame },
        { "PromoFrame", P::setupAsRQPromoFrame },
        { "MenuButtonLocked", P::setupAsRQMenuButtonFrameLocked },
        { "MenuButtonHighlit",
            [](LFrame& f) { P::setupAsRQMenuButtonFrame(f), P::setupAsRQMenuButtonFrameHighlight(f); } },
        { "MenuButtonUnHi",
            [](LFrame& f) { P::setupAsRQMenuButtonFrame(f), P::setupAsRQMenuButtonFrameUnHighlight(f); } },
        { "HudInner", P::setupAsRQHudInnerFrame },
        { "HudBG", P::setupAsRQHudBGFrame },
        { "HudAddMoney", P::setupAsRQHudAddMoneyButton },
        { "HudButton", P::setupAsRQHudButton },
        { "MenuBackButton", P::setupAsRQMenuBackButton },
        { "Header",
            [](LFrame& f) {
                // The colour goes on before the preset runs, so the preset finds it on the frame
                // and may build on it or replace it.
                f.setFrameBackgroundColor(Color { 0.3f, 0.5f, 0.7f, 1 }), P::setupHeader(f);
            } },
        { "GoalMenuBG",
            [](LFrame& f) {
                f.setFrameBackgroundColor(Color { 0.2f, 0.4f, 0.6f, 1 }), P::setupAsRQGoalMenuBGFrame(f);
            } },
        { "GoalMenuContent", P::setupAsRQGoalMenuContentFrame },
        { "GoalMenuHint", P::setupAsRQGoalMenuHintFrame },
        { "GoalMenuIcon", P::setupAsRQGoalMenuIconFrame },
        { "GoalMenuCell", P::setupAsRQGoalMenuCellFrame },
        { "DisabledFrame", P::setupAsRQDisabledFrame },
        { "SkewedBackground", P::setupSmallSkewedBackground },
        { "BlueActionButton", P::setupAsBlueActionButton },
        { "BlueActionOff", [](LFrame& f) { P::setupAsBlueActionButton(f), P::highlightBlueActionButton(f, false); } },
        { "WhiteHeaderLabel",
            [](LFrame& f) {
                // Here the colour comes after the preset, so it replaces whatever background the
                // preset chose.
                P::setupAsWhiteHeaderLabel(f), f.setFrameBackgroundColor(Color { 0.2f, 0.5f, 0.8f, 1 });
            } },
        { "VacationCellTitle", P::setupAsPetBookVacationCellTitleFrame },
        { "PlacardBubble", [](LFrame& f) { P::setupAsPlacardNumbericBubble(f, 26); } },
        { "GreenButton", [](LFrame& f) { P::setupAsQVGreenButtonFrame(f, "Go"); } },
        { "BlueOwner", [](LFrame& f) { P::setupAsBlueOwnerFrame(f, f.frame()); } },
        { "BlueVisitTarget", [](LFrame& f) { P::setupAsBlueVisitTargetFrame(f, f.frame()); } },
        { "AssignOwnerBlurb", [](LFrame& f) { P::setupAsAssignOwnerBlurbFrame(f, f.frame()); } },
    };
    // The 16 points taken off the height cover the 2 above the frame, the 12 for the name and a 2
    // point gap between them. The 10 off the width leave 3 points on either side within the
    // centred area.
    Size size { sheet.cell.width - 10, sheet.cell.height - 16 };
    for (const Entry& entry : entries) {
        auto frame = makeRef<LFrame>(sheet.place(size, entry.name));
        sheet.page->addSubview(*frame);
        // The frame already has its cell's rectangle at this point, which matters to the looks
        // that pass f.frame() on to their preset.
        entry.look(*frame);
        // The filler text shows how a preset styles its text, and is held back where the look has
        // already put text on the frame.
        if (frame->text().empty())
            frame->setText("Abc");
        // The names are plain character pointers, so one side is made a std::string to compare the
        // letters and not the addresses. Renaming either table entry means changing it here too,
        // or its frame loses the currency picture.
        if (std::string(entry.name) == "BlueOwner" || std::string(entry.name) == "BlueVisitTarget")
            frame->setImage(LStoreAmountDisplay::currencyImage_useHdOnIPad(true, false));
        frame->setNeedsDisplay();
    }
    // The progress bars and the labels.
    struct Bar {
        const char* name;
        void (*look)(LProgressFrame&);
    };
    for (Bar bar : { Bar { "BldgMgmtProgress", P::setupAsRQBuildingManagementProgressFrame },
             Bar { "HudProgress", P::setupAsRQHudProgressFrame },
             Bar { "GoalMenuProgress", P::setupAsRQGoalMenuProgressFrame },
             Bar { "PetBookProgress", P::setupAsPetBookProgressFrame } }) {
        auto frame = makeRef<LProgressFrame>(sheet.place({ size.width, 14 }, bar.name));
        sheet.page->addSubview(*frame);
        bar.look(*frame);
        // A part-filled bar shows both the filled and the empty stretch of the track.
        frame->setProgress(0.6f);
        frame->setNeedsDisplay();
    }
    auto title = makeRef<QVFontLabel>(sheet.place({ size.width, 20 }, "PetBookDreamTitle"));
    P::setupAsPetBookDreamTitle(*title);
    title->setText("Dream");
    sheet.page->addSubview(*title);
    auto category = makeRef<QVFontLabel>(sheet.place({ size.width, 20 }, "CategoryLabel"));
    P::setupAsCategoryLabel(*category, 12);
    category->setText("Houses");
    sheet.page->addSubview(*category);
    QVFramePresets::ToolBarButton tool = QVFramePresets::createToolBarButton("Icon_Shop");
    // This preset creates its own view, so the cell is given to it afterwards through setFrame
    // instead of at construction.
    tool.frame->setFrame(sheet.place({ 40, 40 }, "ToolBarButton"));
    sheet.page->addSubview(*tool.frame);
    // The number is that of the cells handed out, so it includes the bars, the labels and the tool
    // bar button: 56 with the present tables.
    std::printf("%d presets\n", sheet.count);
    return probe.shoot(*sheet.window, "presets");
}

// On a locked tag, how far the centred text ends before the padlock drawn at the tag's right
// end (negative where they meet); none on a tag without a lock. The padlock is the tag
// picture's dark grey, found column by column from the middle outwards.
std::optional<float> roomBeforeTheLock(QVPriceFrame& tag)
{
    LFrame& frame = *tag.frameView();
    const Ref<platform::Image>& picture = frame.image();
    if (!picture || !frame.getFont())
        return std::nullopt;
    const platform::Image& image = *picture;
    // Pixel columns are divided by the image's scale so that they can be compared with the text
    // width, which is in points. At scale 2, pixel column 140 lies at 70 points.
    const float scale = image.scale(), width = float(image.pixelWidth()) / scale;
    std::optional<float> lock;
    // Starting at the middle keeps dark pixels in the left half from being taken for the padlock.
    // The break below leaves only the inner loop; the !lock test then ends the outer one, so the
    // result is the padlock's leftmost matching column.
    for (uint32_t x = image.pixelWidth() / 2; x < image.pixelWidth() && !lock; ++x)
        for (uint32_t y = 0; y < image.pixelHeight(); ++y) {
            // Rows are stepped by bytesPerRow, since a row may be longer than its pixels need;
            // within a row each pixel is four bytes, the fourth being its alpha.
            const uint8_t* p = image.pixels().data() + y * image.bytesPerRow() + size_t(x) * 4;
            // A pixel counts when it is nearly opaque, dark and close to neutral. Channels 60, 65,
            // 70 pass; 60, 80, 70 do not, because the first two differ by 20. Half-transparent
            // edge pixels are passed over.
            if (p[3] > 200 && p[0] < 100 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12) {
                lock = float(x) / scale;
                break;
            }
        }
    if (!lock)
        return std::nullopt;
    // Both distances are taken from the shared centre. For a picture 90 points wide with the
    // padlock at 70 and text 40 wide, the result is (70 - 45) - 20 = 5 points of room; text 60
    // wide gives -5, an overlap.
    const float text = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        frame.text(), *frame.getFont(), platform::Size {}, platform::LineBreakMode::Clip)
                           .width;
    // The picture is centred in the frame, as is the text.
    return (*lock - width / 2) - text / 2;
}

bool runPriceTags(HudProbe& probe)
{
    Rect bounds = Screen::mainScreen().landscapeBounds();
    // Ten tags and two cost buttons fill three rows of four.
    Sheet sheet(bounds, 4, { (bounds.size.width - 8) / 4, 56 });
    Size size { 90, 30 };
    struct Tag {
        const char* name;
        std::function<void(QVPriceFrame&)> show;
    };
    // The soft and hard lock entries capture this same object, so each sets its price just before
    // using it. Setting the prices while the table is built would leave both tags with the last
    // one.
    auto lock = makeRef<LStoreLock>();
    const Tag tags[] = {
        { "soft 250", [](QVPriceFrame& f) { f.priceFrameForAmount_purchasable(*amount(250, "soft_currency"), true); } },
        { "hard 12", [](QVPriceFrame& f) { f.priceFrameForAmount_purchasable(*amount(12, "hard_currency"), true); } },
        { "real money", [](QVPriceFrame& f) { f.priceFrameForDirectPurchase("$0.99"); } },
        { "soft 1500, too dear",
            [](QVPriceFrame& f) { f.priceFrameForAmount_purchasable(*amount(1500, "soft_currency"), false); } },
        { "hard 40, too dear",
            [](QVPriceFrame& f) { f.priceFrameForAmount_purchasable(*amount(40, "hard_currency"), false); } },
        { "soft lock",
            [lock](QVPriceFrame& f) {
                f.priceFrameForCompletionStr("Unlock");
                lock->setUnlockPrice(amount(300, "soft_currency"));
                f.updatePriceFrameForLock(*lock);
            } },
        { "hard lock",
            [lock](QVPriceFrame& f) {
                f.priceFrameForCompletionStr("Unlock");
                lock->setUnlockPrice(amount(5, "hard_currency"));
                f.updatePriceFrameForLock(*lock);
            } },
        { "real-money lock",
            [](QVPriceFrame& f) {
                // This entry makes its own lock because the shared one still holds the hard price
                // set by the entry before it.
                auto paid = makeRef<LStoreLock>();
                paid->setAppStoreIdentifier("com.example.unlock");
                f.priceFrameForCompletionStr("$1.99");
                f.updatePriceFrameForLock(*paid);
            } },
        { "message instead",
            [](QVPriceFrame& f) {
                // The amount is one that cannot be paid, as in the too-dear entry above, so the
                // two tags differ only by the message.
                f.priceFrameForAmount_purchasable_overrideMsg(*amount(1500, "soft_currency"), false, "Soon!");
            } },
        { "completion", [](QVPriceFrame& f) { f.priceFrameForCompletionStr("Done"); } },
    };
    for (const Tag& tag : tags) {
        auto frame = makeRef<QVPriceFrame>(sheet.place(size, tag.name));
        sheet.page->addSubview(*frame);
        tag.show(*frame);
        printCall("price tag",
            stringWithFormat("%@: \"%@\" on %@", tag.name, frame->frameView()->text(),
                QVPriceFrame::priceTagAssetName(frame->tagType())));
        // The second line is printed only when a padlock was found, so its absence for a lock tag
        // means that the scan met no dark grey in the right half.
        if (std::optional<float> room = roomBeforeTheLock(*frame))
            printCall(
                "price tag", stringWithFormat("%@: the text ends %.1f pt before the lock", tag.name, double(*room)));
    }
    // Cost buttons, soft and hard.
    for (auto [name, price] : { std::pair { "cost soft 75", amount(75, "soft_currency") },
             std::pair { "cost hard 3", amount(3, "hard_currency") } }) {
        auto button = makeRef<QVButtonFrame>(sheet.place({ 80, 28 }, name));
        sheet.page->addSubview(*button);
        button->setupAsCostButton(*price);
    }
    return probe.shoot(*sheet.window, "price-tags");
}

bool runStoreBadges(HudProbe& probe)
{
    Rect bounds = Screen::mainScreen().landscapeBounds();
    // Cells are taller here because the badged buttons are moved down inside theirs. Seven cells
    // are used, so the second row ends one short.
    Sheet sheet(bounds, 4, { (bounds.size.width - 8) / 4, 90 });
    auto arriving = makeRef<QVBadgeView>(sheet.place({ 34, 30 }, "arriving pet"));
    sheet.page->addSubview(*arriving);
    arriving->configureForArriving("2d");
    auto owned = makeRef<QVBadgeView>(sheet.place({ 34, 30 }, "owned 3 (inventory)"));
    sheet.page->addSubview(*owned);
    // The same badge definition serves this badge and the free one below, so only their texts
    // differ.
    owned->configureForBadgeDef_text(QVStoreBadgeDef::getSpecialBadgeDef("store_inventory"), "3");
    auto free = makeRef<QVBadgeView>(sheet.place({ 34, 30 }, "a free store item"));
    sheet.page->addSubview(*free);
    free->configureForBadgeDef_text(QVStoreBadgeDef::getSpecialBadgeDef("store_inventory"),
        LStringTable::sharedStrings()->stringForKey("store.item.badge.isNoCost"));
    // The word stays inside its badge, clear of the rim at both ends.
    if (const Ref<QVFontLabel>& label = free->label(); label && label->zFont()) {
        // Four points are kept free at each end: in a badge 34 points wide, a word of up to 26
        // fits. The width is read after configuring, so a badge that resized itself is judged by
        // its new size. An overflow is only printed and does not fail the scene.
        const float text = label->zFont()->sizeOfText(label->text(), {}, LineBreakMode::Clip).width;
        const float room = free->bounds().size.width;
        std::printf(
            "free badge: \"%s\" %s its badge\n", label->text().c_str(), text + 2 * 4 <= room ? "fits" : "overflows");
    }
    for (auto [name, usage, text] : { std::tuple { "badged cost button", "store_inventory", "4" },
             std::tuple { "arriving on a button", "arriving_pet", "1h" } }) {
        auto button = makeRef<QVButtonFrame>(sheet.place({ 80, 28 }, name));
        Rect f = button->frame();
        // The button now starts 22 points below the cell's top, clear of the row above, and still
        // ends 28 points before its name label.
        f.origin.y += 20;
        button->setFrame(f);
        sheet.page->addSubview(*button);
        button->setupAsCostButton(*amount(120, "soft_currency"));
        button->setupBadge_badgeText(usage, text);
    }
    for (auto [name, soft] : { std::pair { "soft icon", true }, std::pair { "hard icon", false } }) {
        auto icon = makeRef<ImageView>(LStoreAmountDisplay::currencyImage_useHdOnIPad(soft, false));
        icon->setFrame(sheet.place({ 24, 24 }, name));
        sheet.page->addSubview(*icon);
        auto mini = makeRef<ImageView>(LStoreAmountDisplay::miniCurrencyImage(soft));
        Rect f = icon->frame();
        // The small icon takes no cell of its own: it sits 6 points right of the 24 point icon,
        // and the offset of 5 centres its 14 points on the icon's height.
        mini->setFrame(Rect::make(f.origin.x + 30, f.origin.y + 5, 14, 14));
        sheet.page->addSubview(*mini);
        // One unit and twelve thousand are printed side by side, so that differences in wording or
        // digit grouping can be read from the output.
        printCall("amount",
            LStoreAmountDisplay::currencyString_isSoft(1, soft) + ", "
                + LStoreAmountDisplay::currencyString_isSoft(12000, soft));
    }
    return probe.shoot(*sheet.window, "badges");
}
