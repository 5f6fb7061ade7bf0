/*
 * Runs a set of child screens behind a strip of tabs, showing one child's view at a time. Each
 * child is stored with its tab as an entry; adding, removing and replacing end in layoutTabs,
 * which attaches and places the tabs. A tap reaches tabSelected and then setSelectedIndex_notify,
 * which moves the highlight, tells the delegate and swaps the views. Style setters announce a
 * change that the controller observes on itself and passes to its tabs or its layout. Children may
 * be added before the view exists: layout and swapping do nothing until loadView, and viewDidLoad
 * catches up.
 */
#include "view/uilib/LTabbedStackController.h"

#include "platform/ui/Images.h"

#include <algorithm>
#include <cctype>

using namespace platform;

namespace tabbedstack {

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

Color tabGrey(int level)
{
    return Color::gray(float(level) / 255);
}

// Scales 0 to 255 down to 0 to 1 with alpha fixed at 1: (51, 102, 255) becomes (0.2, 0.4, 1).
Color tabRgb(int r, int g, int b)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, 1 };
}

} // namespace tabbedstack

using namespace tabbedstack;

// These strings are the keys that updateTabsWithProperty reads back through valueForKey, so each
// must match its entry in listenableProperties and the key its setter announces.
QV_DEFINE_CLASS(LTabbedStackController, LViewController, builder)
{
    using C = LTabbedStackController;
    builder.property("tabTopColor", &C::tabTopColor, &C::setTabTopColor);
    builder.property("tabBottomColor", &C::tabBottomColor, &C::setTabBottomColor);
    builder.property("tabSelectedTopColor", &C::tabSelectedTopColor, &C::setTabSelectedTopColor);
    builder.property("tabSelectedBottomColor", &C::tabSelectedBottomColor, &C::setTabSelectedBottomColor);
    builder.property("tabBorderLight", &C::tabBorderLight, &C::setTabBorderLight);
    builder.property("tabBorderDark", &C::tabBorderDark, &C::setTabBorderDark);
    builder.property("tabSelectedBorderLight", &C::tabSelectedBorderLight, &C::setTabSelectedBorderLight);
    builder.property("tabSelectedBorderDark", &C::tabSelectedBorderDark, &C::setTabSelectedBorderDark);
    builder.property("tabCornerRadius", &C::tabCornerRadius, &C::setTabCornerRadius);
    builder.property("tabBorderWidth", &C::tabBorderWidth, &C::setTabBorderWidth);
    builder.property("tabTextColor", &C::tabTextColor, &C::setTabTextColor);
    builder.property("tabTextShadow", &C::tabTextShadow, &C::setTabTextShadow);
    builder.property("tabSelectedTextColor", &C::tabSelectedTextColor, &C::setTabSelectedTextColor);
    builder.property("tabSelectedTextShadow", &C::tabSelectedTextShadow, &C::setTabSelectedTextShadow);
    builder.property("tabHeight", &C::tabHeight, &C::setTabHeight);
    builder.property("borderWidth", &C::borderWidth, &C::setBorderWidth);
}

// Keys the controller observes on itself. The order matters: propertiesThatModifyTabValues takes
// the first 14, so a new per-tab key belongs before tabHeight, and that count must grow with it.
const std::vector<std::string>& LTabbedStackController::listenableProperties()
{
    static const std::vector<std::string> names { "tabTopColor", "tabBottomColor", "tabSelectedTopColor",
        "tabSelectedBottomColor", "tabBorderLight", "tabBorderDark", "tabSelectedBorderLight", "tabSelectedBorderDark",
        "tabCornerRadius", "tabBorderWidth", "tabTextColor", "tabTextShadow", "tabSelectedTextColor",
        "tabSelectedTextShadow", "tabHeight", "borderWidth" };
    return names;
}

const std::vector<std::string>& LTabbedStackController::propertiesThatModifyTabValues()
{
    static const std::vector<std::string> names(listenableProperties().begin(), listenableProperties().begin() + 14);
    return names;
}

const std::vector<std::string>& LTabbedStackController::propertiesThatModifyViewLayout()
{
    static const std::vector<std::string> names { "tabHeight", "borderWidth" };
    return names;
}

// Sets the default colours; sizes and radii get theirs from the member initialisers, and
// tabSelectedTextShadow starts empty. No tab exists yet, so viewDidLoad is what later copies these
// values onto the tabs.
LTabbedStackController::LTabbedStackController()
    : m_tabTopColor(tabGrey(160))
    , m_tabBottomColor(tabGrey(122))
    , m_tabSelectedTopColor(tabRgb(65, 145, 108))
    , m_tabSelectedBottomColor(tabRgb(115, 190, 159))
    , m_tabBorderLight(tabGrey(201))
    , m_tabBorderDark(tabGrey(51))
    , m_tabSelectedBorderLight(tabRgb(150, 195, 174))
    , m_tabSelectedBorderDark(tabRgb(37, 70, 56))
    , m_tabTextColor(Color { 0, 0, 0, 1 })
    , m_tabTextShadow(tabGrey(200))
    , m_tabSelectedTextColor(Color { 1, 1, 1, 1 })
{
    // Observed after the defaults are in, so they trigger nothing.
    for (const std::string& key : listenableProperties())
        KeyValueObserving::addObserver_forKeyPath_options_context(
            *this, *this, key, KeyValueObservingOptionNew, nullptr);
}

// Delegates first, so the defaults and observers are in place before the child is added.
LTabbedStackController::LTabbedStackController(LViewController* root)
    : LTabbedStackController()
{
    QV_ASSERT(root, "LTabbedStackControllerInvalidRootException: nil or wrong type of root controller");
    addController(root);
}

LTabbedStackController::~LTabbedStackController()
{
    KeyValueObserving::removeObserver(*this, *this);
}

// ---- children

Ref<LSquareTab> LTabbedStackController::newTabFor(LViewController& controller) const
{
    auto tab = makeRef<LSquareTab>(Rect {});
    tab->setCornerRadius(3);
    // The title is read once here; refreshTabText brings the tab up to date after a later change.
    tab->setText(controller.title());
    return tab;
}

// The cast yields null for a null pointer as well as for another controller type, and both are
// ignored.
void LTabbedStackController::addController(ViewController* controller)
{
    auto* child = dynamic_cast<LViewController*>(controller);
    if (!child)
        return;
    Ref<LSquareTab> tab = newTabFor(*child);
    tab->setMaskImage(Images::imageNamed(kDefaultTabImageName));
    addController_withTab(child, tab);
}

// The other add methods end here. The entry goes through mutableControllerEntries, not straight
// into m_entries, so that the insertion also lays out the tabs.
void LTabbedStackController::addController_withTab(ViewController* controller, Ref<LTabbedStackTab> tab)
{
    auto* child = dynamic_cast<LViewController*>(controller);
    if (!child || !tab)
        return;
    auto entry = makeRef<LTabbedStackEntry>();
    entry->controller = Ref<LViewController>(child);
    entry->tab = std::move(tab);
    mutableControllerEntries().addObject(std::move(entry));
}

void LTabbedStackController::addController_withMaskImage(ViewController* controller, Ref<Image> image)
{
    auto* child = dynamic_cast<LViewController*>(controller);
    if (!child)
        return;
    Ref<LSquareTab> tab = newTabFor(*child);
    tab->setMaskImage(std::move(image));
    addController_withTab(child, tab);
}

void LTabbedStackController::addController_withImage(ViewController* controller, Ref<Image> image)
{
    auto* child = dynamic_cast<LViewController*>(controller);
    if (!child)
        return;
    Ref<LSquareTab> tab = newTabFor(*child);
    tab->setImage(std::move(image));
    addController_withTab(child, tab);
}

void LTabbedStackController::addController_withBackedImageView(ViewController* controller, Ref<ImageView> imageView)
{
    auto* child = dynamic_cast<LViewController*>(controller);
    if (!child)
        return;
    auto tab = makeRef<LSemiCircleTab>(Rect {});
    tab->setCornerRadius(3);
    tab->setText(child->title());
    tab->setTabImageView(std::move(imageView));
    addController_withTab(child, tab);
}

// Entries come back in the order asked for, and an index past the end is skipped: with 2 entries,
// {1, 5, 0} gives the second and then the first.
std::vector<Ref<LTabbedStackEntry>> LTabbedStackController::controllersAtIndexes(
    const std::vector<size_t>& indexes) const
{
    std::vector<Ref<LTabbedStackEntry>> found;
    for (size_t i : indexes)
        if (i < m_entries.size())
            found.push_back(m_entries[i]);
    return found;
}

void LTabbedStackController::getControllers_range(Ref<LTabbedStackEntry>* buffer, size_t location, size_t length) const
{
    // The second test subtracts because location + length could wrap round; the first test keeps
    // that subtraction valid. With 3 entries, (1, 2) passes and (2, 2) fails.
    QV_ASSERT(location <= m_entries.size() && length <= m_entries.size() - location,
        "range (%zu, %zu) beyond %zu controllers", location, length, m_entries.size());
    std::copy_n(m_entries.begin() + std::ptrdiff_t(location), length, buffer);
}

// Inserts pair by pair, so each index counts the entries placed before it, and one past the end is
// clamped to an append. With A, B in the list, inserting X, Y at {0, 9} gives X, A, B, Y.
void LTabbedStackController::insertControllers_atIndexes(
    const std::vector<Ref<LTabbedStackEntry>>& entries, const std::vector<size_t>& indexes)
{
    QV_ASSERT(entries.size() == indexes.size(), "%zu entries for %zu indexes", entries.size(), indexes.size());
    for (size_t k = 0; k < entries.size(); ++k)
        m_entries.insert(m_entries.begin() + std::min(indexes[k], m_entries.size()), entries[k]);
    layoutTabs();
}

// Works from the highest index down, so that erasing one entry does not shift those still to go:
// for {0, 2} the third entry leaves first, and 0 still names the first.
void LTabbedStackController::removeControllersAtIndexes(const std::vector<size_t>& indexes)
{
    std::vector<size_t> sorted = indexes;
    std::sort(sorted.rbegin(), sorted.rend());
    std::vector<Ref<LTabbedStackEntry>> removed;
    for (size_t i : sorted)
        if (i < m_entries.size()) {
            removed.push_back(m_entries[i]);
            m_entries.erase(m_entries.begin() + i);
        }
    removeEntries(removed);
    layoutTabs();
}

// Pairs the lists up to the shorter one and skips an index past the end. Old entries are detached
// before layoutTabs runs, so an entry put back into its own slot is attached to the strip again.
void LTabbedStackController::replaceControllersAtIndexes_withControllers(
    const std::vector<size_t>& indexes, const std::vector<Ref<LTabbedStackEntry>>& entries)
{
    std::vector<Ref<LTabbedStackEntry>> replaced;
    for (size_t k = 0; k < indexes.size() && k < entries.size(); ++k)
        if (indexes[k] < m_entries.size()) {
            replaced.push_back(m_entries[indexes[k]]);
            m_entries[indexes[k]] = entries[k];
        }
    removeEntries(replaced);
    layoutTabs();
}

// Reverses what layoutTabs does when it attaches a tab: the touch target goes, then the tab leaves
// its superview. A tab that comes back is treated as new.
void LTabbedStackController::removeEntries(const std::vector<Ref<LTabbedStackEntry>>& entries)
{
    for (const auto& entry : entries) {
        entry->tab->removeTarget_forControlEvents(*this, ControlEventTouchUpInside);
        entry->tab->removeFromSuperview();
    }
}

// ---- selection

LViewController* LTabbedStackController::selectedController() const
{
    return m_selectedIndex < m_entries.size() ? m_entries[m_selectedIndex]->controller.get() : nullptr;
}

// With notify, the delegate hears of the deselection while selectedIndex() still gives the old
// value, and of the selection after the swap. Without it, neither the delegate nor the children's
// appearance methods are called. An index past the end is ignored.
void LTabbedStackController::setSelectedIndex_notify(uint32_t index, bool notify)
{
    if (index >= m_entries.size())
        return;
    // A held reference, so the entry survives a delegate call that changes the list.
    Ref<LTabbedStackEntry> entry = m_entries[index];
    // Done before the equality test: index 0 counts as selected from the start without setSelected
    // having been called, so choosing it must still mark the tab.
    entry->tab->setSelected(true);
    if (index == m_selectedIndex)
        return;
    const uint32_t oldIndex = m_selectedIndex;
    Ref<LTabbedStackEntry> old = oldIndex < m_entries.size() ? m_entries[oldIndex] : nullptr;
    if (old)
        old->tab->setSelected(false);
    Ref<LViewController> oldController = old ? old->controller : nullptr;
    if (notify) {
        if (m_delegate && m_delegate->respondsToDeselectedController())
            m_delegate->tabbedStackController_deselectedControllerAtIndex(*this, oldIndex);
        m_selectedIndex = index;
        swapVisibleController_withController_notify(oldController.get(), entry->controller.get(), true);
        if (m_delegate)
            m_delegate->tabbedStackController_selectedControllerAtIndex(*this, index);
    } else {
        m_selectedIndex = index;
        swapVisibleController_withController_notify(oldController.get(), entry->controller.get(), false);
    }
}

void LTabbedStackController::setSelectedController(LViewController& controller)
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->controller.get() == &controller) {
            setSelectedIndex(uint32_t(i));
            return;
        }
}

// Target of the touch event set in layoutTabs. The tab's position is looked up afresh, so it stays
// right after insertions and removals.
void LTabbedStackController::tabSelected(Control* tab)
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->tab.get() == tab) {
            setSelectedIndex(uint32_t(i));
            return;
        }
}

void LTabbedStackController::refreshTabText()
{
    for (const auto& entry : m_entries)
        KeyValueObserving::setValue_forKey(*entry->tab, Value(entry->controller->title()), "text");
}

// With notify, the order is: old will disappear, new will appear, views exchanged, new did appear,
// old did disappear. Nothing happens while there is no content view; setSelectedIndex_notify has
// stored the index by then, and viewDidLoad shows that child.
void LTabbedStackController::swapVisibleController_withController_notify(
    LViewController* old, LViewController* replacement, bool notify)
{
    if (!replacement || !m_contentView)
        return;
    Ref<LViewController> keepOld { old };
    Ref<LViewController> keepNew { replacement };
    View& newView = *replacement->view();
    newView.setFrame(m_contentView->bounds());
    if (notify) {
        if (old)
            old->viewWillDisappear(false);
        replacement->viewWillAppear(false);
    }
    m_contentView->addSubview(newView);
    // With the same controller on both sides, removal would take out the view just added.
    // viewIfLoaded avoids creating the old view merely to remove it.
    if (old && old != replacement)
        if (View* oldView = old->viewIfLoaded())
            oldView->removeFromSuperview();
    if (notify) {
        replacement->viewDidAppear(false);
        if (old)
            old->viewDidDisappear(false);
    }
}

// Swaps without appearance calls. viewDidLoad uses it because the controller's own appearance
// methods forward those to the selected child.
void LTabbedStackController::swapContentView_withView(View* old, View* replacement)
{
    if (!replacement || !m_contentView)
        return;
    replacement->setFrame(m_contentView->bounds());
    m_contentView->addSubview(*replacement);
    if (old && old != replacement)
        old->removeFromSuperview();
}

// ---- style

void LTabbedStackController::setValueOnAllTabs_forKey(const Value& value, const std::string& key)
{
    for (const auto& entry : m_entries)
        KeyValueObserving::setValue_forKey(*entry->tab, value, key);
}

// Copies one of the controller's values to the tabs under its name without the prefix. A name that
// lacks "tab", or is nothing more than it, is ignored, so key[0] below exists.
void LTabbedStackController::updateTabsWithProperty(const std::string& name)
{
    if (name.size() <= 3 || name.compare(0, 3, "tab") != 0)
        return;
    // "tabSelectedTopColor" reaches the tab's "selectedTopColor" (its setSelectedTopColor).
    std::string key = name.substr(3);
    // The cast is needed because tolower is undefined for negative char values.
    key[0] = char(std::tolower(static_cast<unsigned char>(key[0])));
    setValueOnAllTabs_forKey(KeyValueObserving::valueForKey(*this, name), key);
}

// Sorts changes by key: tabTopColor goes on to the tabs, tabHeight to layoutViews. Changes
// reported for other objects are ignored.
void LTabbedStackController::observeValueForKeyPath_ofObject_change_context(
    const std::string& keyPath, Object& object, const KeyValueChange&, void*)
{
    if (&object != this || keyPath.empty())
        return;
    if (contains(propertiesThatModifyTabValues(), keyPath))
        updateTabsWithProperty(keyPath);
    if (contains(propertiesThatModifyViewLayout(), keyPath))
        layoutViews();
}

// ---- views

void LTabbedStackController::loadView()
{
    LViewController::loadView();
    View& root = *view();
    root.setAutoresizesSubviews(true);
    root.setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);

    m_tabView = makeRef<LFrame>(Rect {});
    m_tabView->setBackgroundColor(Color { 0, 1, 0, 1 });
    LFrameGradientInfo& strip = m_tabView->gradient();
    strip.gradientType = 0;
    strip.startColor = tabGrey(11);
    strip.endColor = tabGrey(89);
    m_tabView->setAutoresizesSubviews(true);
    m_tabView->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleBottomMargin);
    m_tabView->setClipsToBounds(false);

    m_backgroundView = makeRef<LGradientWell>(Rect {});
    m_backgroundView->setTopColor(tabGrey(40));
    m_backgroundView->setMiddleColor(tabGrey(100));
    m_backgroundView->setBottomColor(tabGrey(40));
    m_backgroundView->setAutoresizesSubviews(true);
    m_backgroundView->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);

    m_contentView = makeRef<View>(Rect {});
    m_contentView->setAutoresizesSubviews(true);
    m_contentView->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    m_contentView->setBackgroundColor(Color { 0, 1, 0, 1 });
    m_contentView->setClipsToBounds(true);

    m_topShadow = makeRef<LShadowOverlay>(Rect {}, 1);
    m_topShadow->setBackgroundColor(Color { 0, 0, 0, 0 });
    m_topShadow->setClipsToBounds(true);
    m_topShadow->setAutoresizesSubviews(true);
    m_topShadow->setAutoresizingMask(ViewAutoresizingFlexibleWidth);

    // All four views must exist here: layoutViews tests only m_tabView and then uses the others.
    // It replaces the empty frames given above.
    layoutViews();
    // Added from back to front, so the shadow lies over the content and the strip comes on top.
    root.addSubview(*m_backgroundView);
    root.addSubview(*m_contentView);
    root.addSubview(*m_topShadow);
    root.addSubview(*m_tabView);
}

// Derives the frames from the root's bounds. With 320 by 480 and the defaults 48 and 5: strip (0,
// 0, 320, 48), well (0, 48, 320, 432), content (5, 53, 310, 422) and shadow (5, 53, 310, 10).
// Returns early when a property changes before the view is loaded.
void LTabbedStackController::layoutViews()
{
    if (!m_tabView)
        return;
    const Rect v = view()->bounds();
    const Rect s = Rect::make(v.origin.x, v.origin.y, v.size.width, m_tabHeight);
    m_tabView->setFrame(s);
    const Rect well = Rect::make(v.origin.x, s.maxY(), v.size.width, v.size.height - m_tabHeight);
    m_backgroundView->setFrame(well);
    const Rect content = Rect::make(well.origin.x + m_borderWidth, well.origin.y + m_borderWidth,
        well.size.width - 2 * m_borderWidth, well.size.height - 2 * m_borderWidth);
    m_contentView->setFrame(content);
    m_topShadow->setFrame(Rect::make(content.origin.x, content.origin.y, content.size.width, 10));
}

// Shares the strip's width equally, with margins of 4 at the ends and gaps of 6. A 320 by 48 strip
// with 3 tabs gives width (320 - 8 - 12) / 3 = 100, height 40, y 4 and x 4, 110, 216; the last
// ends at 316. The early return also avoids dividing by zero entries.
void LTabbedStackController::layoutTabs()
{
    if (m_entries.empty() || !m_tabView)
        return;
    const Rect bs = m_tabView->bounds();
    const float n = float(m_entries.size());
    const float h = bs.size.height - 8;
    const float w = (bs.size.width - 8 - (n - 1) * 6) / n;
    const float y = midY(bs) - h * 0.5f;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        LTabbedStackTab& tab = *m_entries[i]->tab;
        // Only a tab not yet on this strip is attached, so repeated layouts do not add its target
        // again.
        if (tab.superview() != m_tabView.get()) {
            tab.setAutoresizingMask(ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleWidth
                | ViewAutoresizingFlexibleRightMargin);
            tab.addTarget_action_forControlEvents(
                *this, &LTabbedStackController::tabSelected, ControlEventTouchUpInside);
            m_tabView->addSubview(tab);
        }
        tab.setFrame(Rect::make(4 + float(i) * (w + 6), y, w, h));
    }
}

void LTabbedStackController::viewDidLoad()
{
    // The base's version is left out: this controller's view is all its own.
    if (LViewController* selected = selectedController())
        swapContentView_withView(nullptr, selected->view());
    // Setting the defaults was not observed, so tabs made before this point have not received
    // them; each value is copied here.
    for (const std::string& name : propertiesThatModifyTabValues())
        updateTabsWithProperty(name);
    layoutTabs();
}

// Releases the views but keeps the entries and the selection, so a later loadView and viewDidLoad
// can show them again. Tabs are detached first, and layoutTabs then finds each one off the new
// strip and attaches it.
void LTabbedStackController::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    for (const auto& entry : m_entries) {
        entry->tab->removeFromSuperview();
        if (View* childView = entry->controller->viewIfLoaded())
            childView->removeFromSuperview();
    }
    m_topShadow = nullptr;
    m_tabView = nullptr;
    m_backgroundView = nullptr;
    m_contentView = nullptr;
}

void LTabbedStackController::viewWillAppear(bool animated)
{
    // Selects without notify because the child gets viewWillAppear a few lines below; a notifying
    // swap would send it a second time.
    if (m_defaultIndexOnAppear)
        setSelectedIndex_notify(m_defaultIndex, false);
    LViewController::viewWillAppear(animated);
    if (LViewController* selected = selectedController())
        selected->viewWillAppear(animated);
}

// Passes the event to the selected child alone; the hidden ones hear nothing.
void LTabbedStackController::viewDidAppear(bool animated)
{
    LViewController::viewDidAppear(animated);
    if (LViewController* selected = selectedController())
        selected->viewDidAppear(animated);
}

void LTabbedStackController::viewWillDisappear(bool animated)
{
    LViewController::viewWillDisappear(animated);
    if (LViewController* selected = selectedController())
        selected->viewWillDisappear(animated);
}

void LTabbedStackController::viewDidDisappear(bool animated)
{
    LViewController::viewDidDisappear(animated);
    if (LViewController* selected = selectedController())
        selected->viewDidDisappear(animated);
}

// ---- the changeable view of "controllers"

size_t LTabbedStackEntries::count() const
{
    return m_owner->countOfControllers();
}

Ref<LTabbedStackEntry> LTabbedStackEntries::objectAtIndex(size_t index) const
{
    QV_ASSERT(index < count(), "index %zu beyond %zu controllers", index, count());
    return m_owner->allControllerEntries()[index];
}

void LTabbedStackEntries::addObject(Ref<LTabbedStackEntry> entry)
{
    insertObject_atIndex(std::move(entry), count());
}

// Stricter than insertControllers_atIndexes, which would quietly clamp a larger index to an
// append. An index equal to count() is allowed, and addObject relies on that.
void LTabbedStackEntries::insertObject_atIndex(Ref<LTabbedStackEntry> entry, size_t index)
{
    QV_ASSERT(index <= count(), "index %zu beyond %zu controllers", index, count());
    m_owner->insertControllers_atIndexes({ std::move(entry) }, { index });
}

// Checked here because removeControllersAtIndexes skips an index past the end without any sign.
void LTabbedStackEntries::removeObjectAtIndex(size_t index)
{
    QV_ASSERT(index < count(), "index %zu beyond %zu controllers", index, count());
    m_owner->removeControllersAtIndexes({ index });
}

void LTabbedStackEntries::replaceObjectAtIndex_withObject(size_t index, Ref<LTabbedStackEntry> entry)
{
    QV_ASSERT(index < count(), "index %zu beyond %zu controllers", index, count());
    m_owner->replaceControllersAtIndexes_withControllers({ index }, { std::move(entry) });
}
