/*
 * Lays out menu items and turns one touch at a time into selection and activation. A touch that
 * begins on an item moves the state from waiting to tracking, moves shift the selection between
 * items, and an end or a cancel returns to waiting; of these only the end activates. The align
 * methods position the items present at the time of the call, relative to the menu's own position,
 * which initWithItems puts at the window's centre.
 */
#include "view/engine/menus/CCMenu.h"

#include "platform/foundation/Assert.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/director/CCTouch.h"
#include "view/engine/director/CCTouchDispatcher.h"
#include "view/engine/support/CCArray.h"

#include <algorithm>
#include <cmath>

Ref<CCMenu> CCMenu::menuWithItems(std::vector<Ref<CCMenuItem>> items)
{
    Ref<CCMenu> menu = makeRef<CCMenu>();
    menu->initWithItems(std::move(items));
    return menu;
}

void CCMenu::initWithItems(std::vector<Ref<CCMenuItem>> items)
{
    setIsTouchEnabled(true);
    setAnchorPoint(ccp(0.5f, 0.5f));
    setIsRelativeAnchorPoint(false);
    CCDirector* director = CCDirector::currentDirector();
    CGSize window = director ? director->winSize() : CGSizeZero;
    setContentSize(window);
    // The status bar is hidden in the game: the menu sits in the middle of the window.
    setPosition(ccp(window.width / 2, window.height / 2));
    // Rising z values keep the children in the order of the list.
    int32_t z = 0;
    for (const Ref<CCMenuItem>& item : items)
        addChild_z(item, z++);
    m_selectedItem = nullptr;
    m_state = kCCMenuStateWaiting;
}

void CCMenu::addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag)
{
    // items() casts the children statically to CCMenuItem, which is only valid while this holds.
    QV_ASSERT(dynamic_cast<CCMenuItem*>(child.get()), "Menu only supports MenuItem objects as children");
    CCLayer::addChild_z_tag(child, z, tag);
}

void CCMenu::registerWithTouchDispatcher()
{
    // Targeted instead of the layer's standard registration: a touch claimed in
    // ccTouchBegan_withEvent is followed by this menu and, being swallowed, is not passed on to
    // delegates after it.
    CCTouchDispatcher::sharedDispatcher().addTargetedDelegate_priority_swallowsTouches(
        this, kCCMenuTouchPriority, true);
}

// The strong references keep the items alive while a caller walks the list, even if the children
// change meanwhile. A menu without children gives an empty list.
std::vector<Ref<CCMenuItem>> CCMenu::items() const
{
    std::vector<Ref<CCMenuItem>> list;
    if (CCArray* array = children()) {
        for (uint32_t i = 0; i < array->count(); ++i)
            list.emplace_back(static_cast<CCMenuItem*>(array->objectAtIndex(i)));
    }
    return list;
}

CCMenuItem* CCMenu::itemForTouch(const CCTouch& touch)
{
    if (!CCDirector::currentDirector())
        return nullptr;
    // Items are tried in child order and the first hit wins. The touch is converted to the item's
    // own space, so its rectangle starts at (0, 0).
    for (const Ref<CCMenuItem>& item : items()) {
        if (!item->visible() || !item->isEnabled())
            continue;
        // Half-open, as every rectangle test: a touch on the edge two items share
        // belongs to the one whose left or bottom edge it is.
        CGSize size = item->contentSize();
        if (CGRectContainsPoint(CGRectMake(0, 0, size.width, size.height), item->convertTouchToNodeSpace(touch)))
            return item.get();
    }
    return nullptr;
}

void CCMenu::select(CCMenuItem* item)
{
    // Null clears the selection, which is how a finger that slides off the items is recorded.
    m_selectedItem = item;
    if (item)
        item->selected();
}

bool CCMenu::ccTouchBegan_withEvent(CCTouch& touch, platform::Object*)
{
    // A second touch is declined while the first is still tracked.
    if (m_state != kCCMenuStateWaiting || !visible())
        return false;
    // A hidden ancestor hides the menu although the menu's own flag still says visible.
    for (CCNode* ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (!ancestor->visible())
            return false;
    }
    select(itemForTouch(touch));
    if (!selectedItem())
        return false;
    // Reached only when an item was hit; otherwise the state stays waiting and the touch is left
    // to other delegates.
    m_state = kCCMenuStateTrackingTouch;
    return true;
}

void CCMenu::ccTouchMoved_withEvent(CCTouch& touch, platform::Object*)
{
    QV_ASSERT(m_state == kCCMenuStateTrackingTouch, "[Menu ccTouchMoved] -- invalid state");
    CCMenuItem* current = itemForTouch(touch);
    Ref<CCMenuItem> previous = m_selectedItem.lock();
    // Still on the same item, or still on none: returning here keeps selected() from being called
    // again on each move.
    if (current == previous.get())
        return;
    if (previous)
        previous->unselected();
    select(current);
}

void CCMenu::ccTouchEnded_withEvent(CCTouch&, platform::Object*)
{
    QV_ASSERT(m_state == kCCMenuStateTrackingTouch, "[Menu ccTouchEnded] -- invalid state");
    // The activation may take the menu out of the scene (and so out of the
    // dispatcher that holds it): keep it alive until the state is back to waiting.
    Ref<CCMenu> self(this);
    // Empty when the finger was lifted off the items, so nothing is activated. The local reference
    // keeps the item alive through both calls, even if activation removes it.
    if (Ref<CCMenuItem> item = m_selectedItem.lock()) {
        item->unselected();
        item->activate();
    }
    m_state = kCCMenuStateWaiting;
}

void CCMenu::ccTouchCancelled_withEvent(CCTouch&, platform::Object*)
{
    QV_ASSERT(m_state == kCCMenuStateTrackingTouch, "[Menu ccTouchCancelled] -- invalid state");
    if (Ref<CCMenuItem> item = m_selectedItem.lock())
        item->unselected();
    m_state = kCCMenuStateWaiting;
}

void CCMenu::onExit()
{
    // A menu left in the tracking state would decline each later touch, so leaving the scene in
    // mid-touch resets it.
    if (m_state == kCCMenuStateTrackingTouch) {
        // Leaving during the touch end's activation: the item was unselected already.
        if (Ref<CCMenuItem> item = m_selectedItem.lock(); item && item->isSelected())
            item->unselected();
        m_state = kCCMenuStateWaiting;
        m_selectedItem = nullptr;
    }
    CCLayer::onExit();
}

void CCMenu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(5);
}

void CCMenu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(5);
}

void CCMenu::alignItemsVerticallyWithPadding(float padding)
{
    std::vector<Ref<CCMenuItem>> list = items();
    // The loop adds one padding per item, but there is one gap fewer than items; starting at minus
    // one padding evens that out. Three items 40 high with padding 5 give -5 + 3 * 45 = 130.
    float height = -padding;
    for (const Ref<CCMenuItem>& item : list)
        height += item->contentSize().height * item->scaleY() + padding;
    // y is the top edge of the next item, which is placed half its height below. In the example y
    // starts at 65 and the items land at 45, 0 and -45.
    float y = height / 2;
    for (const Ref<CCMenuItem>& item : list) {
        float h = item->contentSize().height * item->scaleY();
        item->setPosition(ccp(0, y - h / 2));
        y -= h + padding;
    }
}

void CCMenu::alignItemsHorizontallyWithPadding(float padding)
{
    std::vector<Ref<CCMenuItem>> list = items();
    float width = -padding;
    for (const Ref<CCMenuItem>& item : list)
        width += item->contentSize().width * item->scaleX() + padding;
    // x is the left edge of the next item. Widths of 100 and 60 with padding 5 total 165, so x
    // starts at -82.5 and the items land at -32.5 and 52.5.
    float x = -width / 2;
    for (const Ref<CCMenuItem>& item : list) {
        float w = item->contentSize().width * item->scaleX();
        item->setPosition(ccp(x + w / 2, 0));
        x += w + padding;
    }
}

// Fills rows from the top, with columns[i] items in row i. The first pass checks the counts and
// sums the row heights, and the second breaks rows by the same rule and sets positions. The items
// must neither run past the last row nor leave a row partly filled.
void CCMenu::alignItemsInColumns(const std::vector<uint32_t>& columns)
{
    std::vector<Ref<CCMenuItem>> list = items();
    int height = -5;
    size_t row = 0;
    int rowHeight = 0;
    uint32_t columnsOccupied = 0;
    for (const Ref<CCMenuItem>& item : list) {
        QV_ASSERT(row < columns.size(), "Too many menu items for the amount of rows/columns.");
        uint32_t rowColumns = columns[row];
        QV_ASSERT(rowColumns, "Can't have zero columns on a row");
        rowHeight = std::max(rowHeight, int(item->contentSize().height));
        // The row is full, and its tallest item sets its height. With columns {2, 1} and item
        // heights 40, 30 and 20, the total is -5 + 45 + 25 = 60, so y starts at 30.
        if (++columnsOccupied >= rowColumns) {
            height += rowHeight + 5;
            columnsOccupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
    QV_ASSERT(!columnsOccupied, "Too many rows/columns for available menu items.");

    CGSize window = CCDirector::currentDirector() ? CCDirector::currentDirector()->winSize() : CGSizeZero;
    row = 0;
    rowHeight = 0;
    uint32_t rowColumns = 0;
    float w = 0, x = 0, y = float(height / 2);
    for (const Ref<CCMenuItem>& item : list) {
        if (rowColumns == 0) {
            rowColumns = columns[row];
            // n columns cut the window into n + 1 equal steps. Two columns in a 480 wide window
            // give w = 160, so the items sit at 160 and 320, which is -80 and 80 from the centre.
            w = window.width / float(1 + rowColumns);
            x = w;
        }
        rowHeight = std::max(rowHeight, int(item->contentSize().height));
        // y is the top of the row, so items of different heights line up along their top edges.
        item->setPosition(ccp(x - window.width / 2, y - item->contentSize().height / 2));
        x += w;
        if (++columnsOccupied >= rowColumns) {
            y -= float(rowHeight + 5);
            columnsOccupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

// Fills columns from the left, with rows[i] items in column i. The first pass stores each column's
// width and height, because the second needs both before it can place the column's first item. The
// same rule on counts holds as for alignItemsInColumns.
void CCMenu::alignItemsInRows(const std::vector<uint32_t>& rows)
{
    std::vector<Ref<CCMenuItem>> list = items();
    std::vector<int> columnWidths, columnHeights;
    int width = -10, columnHeight = -5;
    size_t column = 0;
    int columnWidth = 0;
    uint32_t rowsOccupied = 0;
    for (const Ref<CCMenuItem>& item : list) {
        QV_ASSERT(column < rows.size(), "Too many menu items for the amount of rows/columns.");
        uint32_t columnRows = rows[column];
        QV_ASSERT(columnRows, "Can't have zero rows on a column");
        columnWidth = std::max(columnWidth, int(item->contentSize().width));
        columnHeight = int(float(columnHeight) + item->contentSize().height + 5);
        if (++rowsOccupied >= columnRows) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += columnWidth + 10;
            rowsOccupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
    }
    QV_ASSERT(!rowsOccupied, "Too many rows/columns for available menu items.");

    CGSize window = CCDirector::currentDirector() ? CCDirector::currentDirector()->winSize() : CGSizeZero;
    column = 0;
    columnWidth = 0;
    uint32_t columnRows = 0;
    float x = float(-width / 2), y = 0;
    for (const Ref<CCMenuItem>& item : list) {
        if (columnRows == 0) {
            columnRows = rows[column];
            // The half window height added here comes off again when the position is set. A column
            // height of 85 in a window 320 high gives y = 202.5 and a first position of 42.5.
            y = (float(columnHeights[column]) + window.height) / 2;
        }
        columnWidth = std::max(columnWidth, int(item->contentSize().width));
        // x is the column's left edge; half the width of its widest item puts the whole column on
        // one centre line.
        item->setPosition(ccp(x + float(columnWidths[column] / 2), y - window.height / 2));
        y -= item->contentSize().height + 10;
        if (++rowsOccupied >= columnRows) {
            x += float(columnWidth + 5);
            rowsOccupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

void CCMenu::setColor(ccColor3B color)
{
    m_color = color;
    for (const Ref<CCMenuItem>& item : items()) {
        // Items that do not implement CCRGBAProtocol are passed over. The colour reaches only the
        // present items; addChild_z_tag does not apply it to later ones.
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(item.get()))
            rgba->setColor(color);
    }
}

void CCMenu::setOpacity(uint8_t opacity)
{
    m_opacity = opacity;
    for (const Ref<CCMenuItem>& item : items()) {
        // As in setColor, items without the protocol keep their own opacity.
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(item.get()))
            rgba->setOpacity(opacity);
    }
}
