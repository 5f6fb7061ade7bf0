/*
 * Builds and runs the widgets of the store screen: a header taken from a layout, a row of category
 * buttons and a paged grid of store elements. Both lists act as their own item list delegate, so
 * the base list asks them for counts and cells while they keep the data in vectors. Taps travel
 * outwards: a category cell hands its category to the list's delegate, a store cell hands its
 * index to the grid, which looks up the element and passes it to the store state. In the other
 * direction a refresh copies the state's elements into the grid and rebuilds it, and player or
 * inventory notifications reconfigure just the cells on show. Delegates are held as raw or weak
 * references, so none of these views keeps its screen or state alive.
 */
#include "screens/store/QVStoreViews.h"

#include "base/core/LAudioSystem.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Layout.h"
#include "screens/store/QVStoreState.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVViewExtensions.h"
#include "view/widgets/QVViewGeometry.h"
#include "view/widgets/QVWidgetClasses.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr int32_t kStoreViewsClickSound = 2;
constexpr float kCategoryLabelTextSize = 8;

// Registers a Ref member under an outlet name. The member pointer is captured by value, so the
// accessors stay valid after the builder call has returned.
template <typename O, typename T> void viewOutlet(ClassBuilder<O>& builder, const char* name, Ref<T> O::*member)
{
    builder.property(
        name, [member](O& owner) { return owner.*member; },
        [member](O& owner, Ref<T> value) { owner.*member = std::move(value); });
}

// An unknown name gives an empty Ref, so a layout that lacks a part leaves the matching field
// empty instead of failing the load.
Ref<View> outletOf(const LoadedLayout& loaded, const char* name)
{
    auto found = loaded.outlets.find(name);
    return found == loaded.outlets.end() ? Ref<View>() : found->second;
}

} // namespace

// ---- header

QV_DEFINE_CLASS(QVStoreHeaderView, platform::View, builder)
{
    viewOutlet(builder, "closeButton", &QVStoreHeaderView::closeButton);
    viewOutlet(builder, "closeButtonFrame", &QVStoreHeaderView::closeButtonFrame);
    viewOutlet(builder, "subtitleFrame", &QVStoreHeaderView::subtitleFrame);
    viewOutlet(builder, "titleLabel", &QVStoreHeaderView::titleLabel);
    builder.property(
        "moneyView", [](QVStoreHeaderView& view) { return view.m_moneyView; },
        [](QVStoreHeaderView& view, Ref<QVMoneyView> money) { view.m_moneyView = std::move(money); });
}

Ref<QVStoreHeaderView> QVStoreHeaderView::create()
{
    // The widget classes are registered before the layout is loaded, because its root and parts
    // are then cast to these types.
    QVWidgetClasses::registerAll();
    QVStoreHeaderView::staticClass();
    Expected<LoadedLayout> loaded = LayoutLoader::loadNamed(kNibName, nullptr);
    if (!loaded) {
        log(LogLevel::Error, LogGroup::Store, "Store header: " + loaded.error().localizedDescription());
        return {};
    }
    Ref<QVStoreHeaderView> header = dynamicRefCast<QVStoreHeaderView>(loaded->root);
    if (!header) {
        log(LogLevel::Error, LogGroup::Store, "Store header: the layout's root is no QVStoreHeaderView");
        return {};
    }
    // The layout is loaded with no owner, so the parts are fetched from the load result by name. A
    // part that is missing or of another type stays null, and the set-up below tests each part
    // before using it.
    header->closeButton = dynamicRefCast<LButton>(outletOf(*loaded, "closeButton"));
    header->closeButtonFrame = dynamicRefCast<LFrame>(outletOf(*loaded, "closeButtonFrame"));
    header->subtitleFrame = dynamicRefCast<LFrame>(outletOf(*loaded, "subtitleFrame"));
    header->titleLabel = dynamicRefCast<QVFontLabel>(outletOf(*loaded, "titleLabel"));
    header->m_moneyView = dynamicRefCast<QVMoneyView>(outletOf(*loaded, "moneyView"));
    if (Ref<QVMoneyView> money = header->m_moneyView) {
        money->setMoneyFrame(dynamicRefCast<LFrame>(outletOf(*loaded, "moneyFrame")));
        money->setAddMoneyButton(dynamicRefCast<LButton>(outletOf(*loaded, "addMoneyButton")));
        money->setSoftCurrencyImage(dynamicRefCast<ImageView>(outletOf(*loaded, "softCurrencyImage")));
        money->setSoftCurrencyLabel(dynamicRefCast<QVFontLabel>(outletOf(*loaded, "softCurrencyLabel")));
        money->setHardCurrencyImage(dynamicRefCast<ImageView>(outletOf(*loaded, "hardCurrencyImage")));
        money->setHardCurrencyLabel(dynamicRefCast<QVFontLabel>(outletOf(*loaded, "hardCurrencyLabel")));
        // A parent frame that is already set is kept. Otherwise the button's superview is taken if
        // it is an LFrame, and null if it is not.
        if (Ref<LButton> add = money->addMoneyButton(); add && !add->parentFrame())
            add->setParentFrame(dynamic_cast<LFrame*>(add->superview()));
    }
    // This must follow the outlet assignments: the set-up skips null parts and its flag stops a
    // second run, so a part assigned later would get no style and no click target.
    header->doOneTimeInit();
    return header;
}

void QVStoreHeaderView::doOneTimeInit()
{
    // A second run would add the click targets again and would read the title's rectangle after it
    // may have been widened.
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    // The layout's title rectangle is saved before anything moves the label, since
    // setMoneyViewHidden returns to it whenever the balances come back.
    if (titleLabel)
        m_standardTitleRect = titleLabel->frame();
    setBackgroundColor(clearColor());
    if (m_moneyView) {
        // No tablet art: on the tablet the header stands in a phone screen shown doubled
        // (the town's menu stage), where the large art would be twice too large.
        m_moneyView->doOneTimeInit_useHdOnIPad(true, false);
        if (Ref<LButton> add = m_moneyView->addMoneyButton())
            add->addTarget_action_forControlEvents(
                *this, &QVStoreHeaderView::addMoneyClicked, ControlEventTouchUpInside);
    }
    if (closeButtonFrame)
        QVFramePresets::setupAsRQMenuCloseButton(*closeButtonFrame);
    if (closeButton) {
        closeButton->setParentFrame(closeButtonFrame.get());
        closeButton->addTarget_action_forControlEvents(
            *this, &QVStoreHeaderView::closeClicked, ControlEventTouchUpInside);
    }
    if (subtitleFrame) {
        subtitleFrame->borderWidth = 0;
        subtitleFrame->setCornerRadius(0);
        subtitleFrame->setFrameBackgroundColor(Color { 48.0f / 255, 74.0f / 255, 102.0f / 255, 1 });
        subtitleFrame->setNeedsDisplay();
    }
    if (titleLabel) {
        titleLabel->setText("");
        titleLabel->setZFont(LFrame::fontForStyle(14));
        // A long category name shrinks to fit beside the money bar instead of being cut.
        titleLabel->setAdjustsFontSizeToFitWidth(true);
        // The title starts from the style's 14 point font and may shrink as far as 12.
        titleLabel->setMinimumFontSize(12);
        titleLabel->setTextColor(whiteColor());
        titleLabel->setBackgroundColor(clearColor());
    }
    // Starts in the state with the balances shown, through the same path as later switches, so the
    // title's frame and alignment agree with the money view from the beginning.
    setMoneyViewHidden(false);
}

void QVStoreHeaderView::setTitle(const std::string& title)
{
    if (titleLabel)
        titleLabel->setText(title);
}

// Keeps the balances and the title in step. The title's origin and width change with the flag,
// while its y and height come from the saved standard rectangle in both cases.
void QVStoreHeaderView::setMoneyViewHidden(bool hidden)
{
    if (m_moneyView)
        m_moneyView->setHidden(hidden);
    if (!titleLabel)
        return;
    if (hidden) {
        // With a header 320 wide and a close frame 40 wide, the title starts at 10 and is 320 - 40
        // - 20 = 260 wide, ending at 270. That leaves 10 points before a close frame standing at
        // the right edge.
        const float closeWidth = closeButtonFrame ? closeButtonFrame->frame().size.width : 0;
        titleLabel->setFrame(Rect::make(
            10, m_standardTitleRect.origin.y, frame().size.width - closeWidth - 20, m_standardTitleRect.size.height));
        titleLabel->setTextAlignment(TextAlignment::Center);
    } else {
        titleLabel->setFrame(m_standardTitleRect);
        titleLabel->setTextAlignment(TextAlignment::Left);
    }
}

// Grows the host's bounds to the union of those bounds and the header's frame, then moves the
// host's centre to make up for it.
void QVStoreHeaderView::didMoveToSuperview()
{
    View::didMoveToSuperview();
    // There is no superview when the header has just been taken out of its host, and then there is
    // nothing to grow.
    View* host = superview();
    if (!host)
        return;
    const Rect bounds = host->bounds();
    const Rect header = frame();
    const float minX = std::min(bounds.minX(), header.minX()), minY = std::min(bounds.minY(), header.minY());
    const float maxX = std::max(bounds.maxX(), header.maxX()), maxY = std::max(bounds.maxY(), header.maxY());
    const Rect holding = Rect::make(minX, minY, maxX - minX, maxY - minY);
    // A header that already lies inside the host leaves the union equal to the bounds, so the host
    // is not touched. This also makes adding the header again harmless once the bounds have grown.
    if (holding == bounds)
        return;
    // What the screen shows stays where it stood: its centre moves with the bounds' middle.
    const Point centre = host->center();
    // Take an untransformed host with bounds from y 0 to 480 and a header starting at -20. The
    // bounds become -20 to 480, 500 high, and the centre moves by (-20 + 480 - 0 - 480) / 2 = -10.
    // The top edge rises by 20 while the bottom edge and the content stay in place.
    host->setBounds(holding);
    host->setCenter({ centre.x + (holding.minX() + holding.maxX() - bounds.minX() - bounds.maxX()) / 2,
        centre.y + (holding.minY() + holding.maxY() - bounds.minY() - bounds.maxY()) / 2 });
}

void QVStoreHeaderView::closeClicked()
{
    LAudioSystem::sharedSystem()->playUISound(kStoreViewsClickSound);
    if (m_delegate)
        m_delegate->closeClicked();
}

// The click is recorded even when no delegate is set to act on it.
void QVStoreHeaderView::addMoneyClicked()
{
    QVAnalyticsManager::getInstance()->addButtonClick_fromPage("add_money", "QVStoreHeaderView");
    if (m_delegate)
        m_delegate->addMoneyClicked();
}

// ---- category buttons

QV_DEFINE_CLASS(QVCategoryCellView, platform::View, builder)
{
    viewOutlet(builder, "labelFrame", &QVCategoryCellView::labelFrame);
    viewOutlet(builder, "buttonFrame", &QVCategoryCellView::buttonFrame);
    viewOutlet(builder, "highlightImageView", &QVCategoryCellView::highlightImageView);
}

// Can run again on the same cell with another category: the one-time part is guarded by a flag,
// and the texts, image and highlight are set anew each time. Without a category or display
// definition the label is empty and the button has no image.
void QVCategoryCellView::configureForCategory(
    const Ref<QVStoreCategoryDef>& category, QVCategoryListViewDelegate* delegate)
{
    m_userData = category;
    m_delegate = delegate;
    // The conditional yields a temporary Ref, and binding it to a const reference keeps it alive
    // to the end of the method.
    const Ref<QVCategoryDisplayDef>& display = category ? category->displayDef() : Ref<QVCategoryDisplayDef>();
    if (labelFrame) {
        QVFramePresets::setupAsCategoryFrameLabel(*labelFrame);
        // Five categories, 60 points apart, sit left of the offer-wall button: the names take a small size.
        labelFrame->textSize = kCategoryLabelTextSize;
        labelFrame->setText(display ? display->localizedTitle() : std::string());
    }
    if (buttonFrame) {
        if (!m_didOneTimeInit) {
            buttonFrame->oneTimeInit(false);
            buttonFrame->setButtonDelegate(this);
        }
        QVFramePresets::setupAsCategoryFrame(*buttonFrame);
        buttonFrame->setupForInset_configFrame(Point {}, false);
        QVFramePresets::setCompletelyTransparent(*buttonFrame);
        buttonFrame->scaleImage = false;
        buttonFrame->useImageAsHighlight = true;
        buttonFrame->setClipsToBounds(true);
        buttonFrame->setInsetImage(display ? UIImage::assetImageNamed(display->uiIconName()) : Ref<Image>());
    }
    m_didOneTimeInit = true;
    // Clears a highlight left from the cell's earlier use. The list sets the right one straight
    // after this call.
    setHighlighted(false);
}

void QVCategoryCellView::setHighlighted(bool highlighted)
{
    if (highlightImageView) {
        highlightImageView->setImage(highlighted ? UIImage::assetImageNamed("Store_Focus") : Ref<Image>());
        highlightImageView->setHidden(!highlighted);
    }
    if (labelFrame) {
        QVFramePresets::setCategoryFrameLabelHighlight(*labelFrame, highlighted);
        labelFrame->setNeedsDisplay();
    }
}

// Holds the cell during the call, so a delegate that rebuilds the list cannot free the cell while
// its own handler is still running.
void QVCategoryCellView::buttonClicked(QVButtonFrame&)
{
    Ref<QVCategoryCellView> protect(this);
    if (m_delegate && m_userData)
        m_delegate->installCategory(m_userData);
}

QV_DEFINE_CLASS(QVCategoryListView, QVItemListView, builder)
{
}

QVCategoryListView::QVCategoryListView() = default;

QVCategoryListView::QVCategoryListView(const Rect& frame)
    : QVItemListView(frame)
{
}

// The categories and the delegate are stored before completeSetup, because the list is its own
// item delegate and answers the count and cell requests from these fields. The delegate is a raw
// pointer and must outlive its use by the cells.
void QVCategoryListView::setCategories_delegate(
    std::vector<Ref<QVStoreCategoryDef>> categories, QVCategoryListViewDelegate* delegate)
{
    QVCategoryCellView::staticClass();
    m_categories = std::move(categories);
    m_listDelegate = delegate;
    completeSetup(this);
    QVFramePresets::setCompletelyTransparent(*this);
    if (QVPagingView* paging = pagingView())
        paging->setBackgroundColor(clearColor());
}

void QVCategoryListView::configureCell_cell_atIndex_inPage(
    QVItemListView&, View& cell, int32_t index, QVSimplePageView&)
{
    auto* category = dynamic_cast<QVCategoryCellView*>(&cell);
    if (!category || index < 0 || size_t(index) >= m_categories.size())
        return;
    category->configureForCategory(m_categories[size_t(index)], m_listDelegate);
    // Categories are compared by reference, not by content. Reading the remembered selection here
    // gives the highlight to cells that are configured after the selection was made.
    category->setHighlighted(m_lastSelectedUserData && m_categories[size_t(index)] == m_lastSelectedUserData);
}

Ref<QVSimplePageView> QVCategoryListView::makePage()
{
    Ref<QVSimplePageView> page = QVItemListView::makePage();
    page->setBackgroundColor(clearColor());
    return page;
}

// The selection is stored first for cells configured later, then applied to the cells that exist
// now. An empty category removes the highlight from all of them.
void QVCategoryListView::highlightCategory(const Ref<QVStoreCategoryDef>& category)
{
    m_lastSelectedUserData = category;
    for (const Ref<View>& cell : activeItemViews())
        if (auto* categoryCell = dynamic_cast<QVCategoryCellView*>(cell.get()))
            categoryCell->setHighlighted(category && categoryCell->userData() == category);
}

// ---- the grid

QV_DEFINE_CLASS(QVStoreItemListView, QVItemListView, builder)
{
}

QVStoreItemListView::QVStoreItemListView() = default;

QVStoreItemListView::QVStoreItemListView(const Rect& frame)
    : QVItemListView(frame)
{
}

QVStoreItemListView::~QVStoreItemListView()
{
    // Observers are registered in the one-time set-up, so a grid that never ran it has nothing to
    // remove.
    if (!m_didOneTimeSetup)
        return;
    NotificationCenter::defaultCenter().removeObserver(*this);
    // The player is the one observed at set-up, which need not be the current local player. The
    // static cast holds because this field is filled from a QVPlayerModel and nothing else.
    if (Ref<Object> player = m_observedPlayer.lock())
        static_cast<QVPlayerModel&>(*player).removeModelObserver(*this);
}

// Creates the empty-category views and registers the observers. The refresh calls it each time,
// and the flag makes the later calls return at once.
void QVStoreItemListView::doOneTimeSetup()
{
    if (m_didOneTimeSetup)
        return;
    m_didOneTimeSetup = true;
    QVStoreItemCellView::staticClass();
    m_soldOutStoreElements.clear();
    // The lists are emptied before completeSetup, so the grid reports zero elements if it is asked
    // for its count during set-up.
    m_storeElements.clear();
    completeSetup_preview_horizontal_build_pageBuffer(this, 0, true, false, 0);
    QVFramePresets::setCompletelyTransparent(*this);
    if (QVPagingView* paging = pagingView())
        paging->setBackgroundColor(clearColor());
    m_noItemsLabel = makeRef<QVFontLabel>(Rect {});
    Rect area = frame();
    // The label is lowered in two steps: this one shifts the area given to the preset, and the
    // second 60 points are added to whatever frame the preset produced.
    area.origin.y += 60;
    QVFramePresets::setupAsStoreSubtextLabel(*m_noItemsLabel, area);
    Rect labelFrame = m_noItemsLabel->frame();
    labelFrame.origin.y += 60;
    m_noItemsLabel->setFrame(labelFrame);
    m_noItemsLabel->setNumberOfLines(0);
    m_noItemsBackgroundView = makeRef<ImageView>();
    m_noItemsBackgroundView->setContentMode(ViewContentMode::Center);
    // The backdrop is added before the label, so the text is drawn on top of it.
    addSubview(*m_noItemsBackgroundView);
    addSubview(*m_noItemsLabel);
    m_noItemsLabel->setHidden(true);
    m_noItemsBackgroundView->setHidden(true);
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer()) {
        player->addModelObserver_selector(*this, &QVStoreItemListView::playerChanged);
        // A weak reference lets the destructor unregister from this same player without keeping it
        // alive until then.
        m_observedPlayer = Weak<Object>(player.get());
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver_selector_name_object(
        *this, &QVStoreItemListView::inventoryCountChanged, QVGameEvent::kItemInventoryCountChanged, nullptr);
    center.addObserver_selector_name_object(
        *this, &QVStoreItemListView::uniqueGameDefInstantiated, QVGameEvent::kUniqueGameDefInstantiated, nullptr);
}

Ref<QVSimplePageView> QVStoreItemListView::makePage()
{
    Ref<QVSimplePageView> page = QVItemListView::makePage();
    page->setBackgroundColor(clearColor());
    return page;
}

// Gives null when no state is set or the state is gone. The lock ends with this statement, so the
// returned pointer does not keep the state alive; a caller that hands over control must hold its
// own reference, as buyClicked does.
QVStoreItemListViewDelegate* QVStoreItemListView::gridDelegate() const
{
    return dynamic_cast<QVStoreItemListViewDelegate*>(m_storeItemListDelegate.lock().get());
}

// Replaces the grid's content. The set-up comes first because it creates the label and backdrop
// used below, and the state and elements are stored before the rebuild because configuring cells
// and reporting pages read them. Sold-out marks gathered since the last refresh are dropped.
void QVStoreItemListView::refreshWithStoreData_focusStoreElement(QVStoreState* state, LStoreElement* focus)
{
    doOneTimeSetup();
    m_storeItemListDelegate = Weak<Object>(state);
    m_storeElements = state ? state->storeElements() : std::vector<Ref<LStoreElement>>();
    m_soldOutStoreElements.clear();
    // The grid is rebuilt by one of two ways: scrolling to the focus element rebuilds for its
    // page, and a missing or unlisted focus falls back to the full reset.
    if (!focus || !scrollToItemWithIdentifier(focus->identifier()))
        resetAndRebuild();
    std::optional<std::string> blurb
        = state && state->categoryDef() ? state->categoryDef()->noStoreItemsBlurb() : std::nullopt;
    // The blurb needs both an empty category and a text that is not empty. A category without a
    // blurb just shows an empty grid.
    const bool empty = m_storeElements.empty() && blurb && !blurb->empty();
    m_noItemsLabel->setHidden(!empty);
    m_noItemsBackgroundView->setHidden(!empty);
    if (!empty)
        return;
    m_noItemsLabel->setText(*blurb);
    // The backdrop is derived from the label, so the text has to be set before this call.
    Ref<QVLabelBackdropInfo> backdrop = QVStoreItemCellView::backdropForLabel_keyPrefix(*m_noItemsLabel, "empty");
    m_noItemsBackgroundView->setFrame(backdrop->viewRect);
    m_noItemsBackgroundView->setImage(backdrop->image);
}

// Returns the first match, or -1 when no element has the identifier.
int32_t QVStoreItemListView::indexOfItemWithIdentifier(const std::string& identifier) const
{
    for (size_t i = 0; i < m_storeElements.size(); ++i)
        if (m_storeElements[i]->identifier() == identifier)
            return int32_t(i);
    return -1;
}

// With 6 cells to a page, index 5 is on page 0 and index 13 on page 13 / 6 = 2. A negative index
// or a page size of zero gives page 0, which also avoids a division by zero.
int32_t QVStoreItemListView::pageIndexForItemIndex(int32_t index) const
{
    const int32_t perPage = numElementsPerPage();
    return perPage > 0 && index >= 0 ? index / perPage : 0;
}

// False means that nothing was rebuilt, and the refresh relies on this to do its own reset.
bool QVStoreItemListView::scrollToItemWithIdentifier(const std::string& identifier)
{
    const int32_t index = indexOfItemWithIdentifier(identifier);
    if (index < 0)
        return false;
    rebuildForPage(pageIndexForItemIndex(index));
    return true;
}

// Indices come from cells and may no longer fit the current elements, so one out of range gives
// null instead of reading past the vector.
LStoreElement* QVStoreItemListView::storeElement(int32_t index) const
{
    return index >= 0 && size_t(index) < m_storeElements.size() ? m_storeElements[size_t(index)].get() : nullptr;
}

// Searches just the active cells, mapping each cell's index back to its element. An element
// without an active cell gives null; its cell takes up the current data when it is next
// configured.
QVStoreItemCellView* QVStoreItemListView::activeCellViewForStoreItemId(const std::string& identifier) const
{
    for (const Ref<View>& view : activeItemViews()) {
        auto* cell = dynamic_cast<QVStoreItemCellView*>(view.get());
        LStoreElement* element = cell ? storeElement(cell->cellIndex()) : nullptr;
        if (element && element->identifier() == identifier)
            return cell;
    }
    return nullptr;
}

void QVStoreItemListView::markCellSoldOut(QVStoreItemCellView& cell)
{
    cell.markAsSoldOut(LStringTable::sharedStrings()->stringForKey("store.pet.soldOut"));
}

void QVStoreItemListView::configureCell_cell_atIndex_inPage(
    QVItemListView&, View& view, int32_t index, QVSimplePageView&)
{
    auto* cell = dynamic_cast<QVStoreItemCellView*>(&view);
    LStoreElement* element = storeElement(index);
    if (!cell || !element)
        return;
    QVStoreItemListViewDelegate* delegate = gridDelegate();
    Ref<QVStoreCategoryDef> category = delegate ? delegate->gridCategoryDef() : Ref<QVStoreCategoryDef>();
    // Titles are shown unless a category says otherwise, so a grid whose state has gone still
    // shows them.
    const bool showTitles = !category || category->displayItemTitles();
    Ref<QVStoreCellConfig> config = QVStoreCellConfig::create_index(this, index);
    config->setData_forKey(Value(showTitles), QVStoreCellDataKey::ShowName);
    if (auto* item = dynamic_cast<LStoreItem*>(element)) {
        config->setData_forKey(Value(Ref<Object>(item)), QVStoreCellDataKey::StoreItem);
        config->setData_forKey(Value(item->createGameItem()), QVStoreCellDataKey::GameItem);
        cell->configureForStoreItem(*config);
        // The mark is set after the cell is configured and is read from the stored set, so it
        // returns whenever the cell is configured again, for instance after a player change.
        if (m_soldOutStoreElements.contains(item->identifier()))
            markCellSoldOut(*cell);
    } else {
        // An element that is not an LStoreItem is treated as a currency pack, so a new kind of
        // element would need its own branch here.
        config->setData_forKey(Value(Ref<Object>(element)), QVStoreCellDataKey::CurrencyPack);
        cell->configureForCurrencyPack(*config);
    }
}

void QVStoreItemListView::reconfigureCell(QVStoreItemCellView& cell)
{
    // A cell that is not directly inside a page is left as it is.
    QVSimplePageView* page = dynamic_cast<QVSimplePageView*>(cell.superview());
    if (page)
        configureCell_cell_atIndex_inPage(*this, cell, cell.cellIndex(), *page);
}

void QVStoreItemListView::didTileItemListPages(QVItemListView&)
{
    if (QVStoreItemListViewDelegate* delegate = gridDelegate())
        delegate->updateStorePageDisplay_totalPages(centeredPageIndex(), numExpectedPages());
}

void QVStoreItemListView::buyClicked(int32_t cellIndex)
{
    // The callbacks may refresh or remove the grid, so the grid, the element and the state are
    // each held until the method ends. The element needs its own reference because a refresh
    // replaces the vector that owns it.
    Ref<QVStoreItemListView> protect(this);
    Ref<LStoreElement> element(storeElement(cellIndex));
    Ref<Object> keep = m_storeItemListDelegate.lock();
    QVStoreItemListViewDelegate* delegate = gridDelegate();
    if (!element || !delegate)
        return;
    // The tutorial hears of the tap before the purchase starts, and both calls get the same
    // element.
    delegate->tutorialBuyClicked(*element);
    delegate->buyClicked(*element);
}

void QVStoreItemListView::playerChanged()
{
    for (const Ref<View>& view : activeItemViews()) {
        auto* cell = dynamic_cast<QVStoreItemCellView*>(view.get());
        // Currency pack cells are skipped; a player change redraws store items alone.
        if (cell && dynamic_cast<LStoreItem*>(storeElement(cell->cellIndex())))
            reconfigureCell(*cell);
    }
}

void QVStoreItemListView::inventoryCountChanged(Notification& note)
{
    // The notification's object may be an identifier wrapper or a store element. With any other
    // object the identifier stays empty and no cell is looked up.
    std::string identifier;
    if (auto* named = dynamic_cast<QVGameEventIdentifier*>(note.object().get()))
        identifier = named->identifier();
    else if (auto* element = dynamic_cast<LStoreElement*>(note.object().get()))
        identifier = element->identifier();
    if (QVStoreItemCellView* cell = identifier.empty() ? nullptr : activeCellViewForStoreItemId(identifier))
        reconfigureCell(*cell);
}

void QVStoreItemListView::uniqueGameDefInstantiated(Notification& note)
{
    auto* definition = dynamic_cast<LGameDefinition*>(note.object().get());
    if (!definition)
        return;
    const std::string& identifier = definition->definitionIdentifier();
    // The identifier is stored even when no cell shows it, so a cell configured later still gets
    // the mark. The set is filled with definition identifiers but looked up by store item
    // identifiers, so the mark appears where the two are equal.
    m_soldOutStoreElements.insert(identifier);
    if (QVStoreItemCellView* cell = activeCellViewForStoreItemId(identifier))
        markCellSoldOut(*cell);
}
