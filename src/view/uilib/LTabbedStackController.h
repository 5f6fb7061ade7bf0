/*
 * Holds an ordered list of child and tab pairs plus the index of the selected one, and offers that
 * list both as a key-value collection and through a small array-like handle. Selection, styling
 * and layout work from this state. A style setter goes through announce, which stores the value
 * between two change notices, and the controller, observing itself, reacts. The view pointers are
 * null until loadView and again after resetIBOutlets, so their accessors may return null.
 */
#pragma once

// Child screens switched by a row of tabs: a tab strip along the top, a bordered well
// below it showing the selected child's view, and a shadow falling from the strip onto
// the content. The tabs' look is set once on the controller (the "tab..." properties)
// and copied onto every tab; changing one later reaches every tab at once. Each child
// is one screen (no navigation stack per tab).
//
//   auto tabs = makeRef<LTabbedStackController>(*pets);   // the first child
//   tabs->addController(*friends);
//   tabs->setTabSelectedTopColor(Color { 0.2f, 0.5f, 0.4f, 1 });   // every tab at once
//
// Main thread only.

#include "platform/ui/KeyValueObserving.h"
#include "platform/ui/View.h"
#include "view/uilib/LColorProperty.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LProgressFrame.h"
#include "view/uilib/LSquareTab.h"
#include "view/uilib/LViewController.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class LTabbedStackController;

// One child and its tab. Entries are shared by reference, so writing to a field of a stored entry
// changes the stack without attaching, detaching or laying out anything; use the replace operation
// to exchange a pair.
class LTabbedStackEntry final : public platform::Object {
public:
    Ref<LViewController> controller;
    Ref<LTabbedStackTab> tab;
};

// A changeable view of a tabbed stack's key "controllers": every change goes through the
// stack's to-many operations, so tabs are laid out and taken down as they come and go.
class LTabbedStackEntries {
public:
    explicit LTabbedStackEntries(LTabbedStackController& owner)
        : m_owner(&owner)
    {
    }
    size_t count() const;
    Ref<LTabbedStackEntry> objectAtIndex(size_t index) const;
    void addObject(Ref<LTabbedStackEntry> entry);
    void insertObject_atIndex(Ref<LTabbedStackEntry> entry, size_t index);
    void removeObjectAtIndex(size_t index);
    void replaceObjectAtIndex_withObject(size_t index, Ref<LTabbedStackEntry> entry);

private:
    // Not owned: the handle must not outlive its stack.
    LTabbedStackController* m_owner;
};

// Hears about selections made with notify on; a silent one, such as the default index chosen on
// appearing, does not reach it.
class LTabbedStackControllerDelegate {
public:
    virtual ~LTabbedStackControllerDelegate() = default;
    // Guards the deselection call. It is false by default, so overriding
    // tabbedStackController_deselectedControllerAtIndex has no effect unless this returns true as
    // well.
    virtual bool respondsToDeselectedController() const { return false; }
    // Called before the index and the views change, with the index being left.
    virtual void tabbedStackController_deselectedControllerAtIndex(LTabbedStackController&, uint32_t) { }
    // Called last, when selectedIndex() already gives the new child.
    virtual void tabbedStackController_selectedControllerAtIndex(LTabbedStackController& controller, uint32_t index)
        = 0;
};

class LTabbedStackController : public LViewController, public platform::KeyValueObserver {
    QV_DECLARE_CLASS(LTabbedStackController)
public:
    // Mask image that addController uses, as its caller supplies none.
    static constexpr const char* kDefaultTabImageName = "Lock.png";

    LTabbedStackController();
    // The first child; a null root is a programming error.
    explicit LTabbedStackController(LViewController* root);
    ~LTabbedStackController() override;

    static const std::vector<std::string>& listenableProperties();
    static const std::vector<std::string>& propertiesThatModifyTabValues();
    static const std::vector<std::string>& propertiesThatModifyViewLayout();

    // ---- children (a controller that is not an LViewController is ignored)
    void addController(platform::ViewController* controller);
    // Takes a tab built by the caller; with a null tab nothing is added.
    void addController_withTab(platform::ViewController* controller, Ref<LTabbedStackTab> tab);
    void addController_withMaskImage(platform::ViewController* controller, Ref<platform::Image> image);
    void addController_withImage(platform::ViewController* controller, Ref<platform::Image> image);
    void addController_withBackedImageView(platform::ViewController* controller, Ref<platform::ImageView> imageView);

    // ---- the to-many key "controllers"
    size_t countOfControllers() const { return m_entries.size(); }
    std::vector<Ref<LTabbedStackEntry>> controllersAtIndexes(const std::vector<size_t>& indexes) const;
    // Copies the entries from `location` on, `length` of them, into `buffer` (a range past
    // the end is a programming error).
    void getControllers_range(Ref<LTabbedStackEntry>* buffer, size_t location, size_t length) const;
    void insertControllers_atIndexes(
        const std::vector<Ref<LTabbedStackEntry>>& entries, const std::vector<size_t>& indexes);
    void removeControllersAtIndexes(const std::vector<size_t>& indexes);
    void replaceControllersAtIndexes_withControllers(
        const std::vector<size_t>& indexes, const std::vector<Ref<LTabbedStackEntry>>& entries);
    void removeEntries(const std::vector<Ref<LTabbedStackEntry>>& entries);
    // A reference to the live list: adding or removing entries while walking it invalidates the
    // iterators.
    const std::vector<Ref<LTabbedStackEntry>>& allControllerEntries() const { return m_entries; }
    LTabbedStackEntries mutableControllerEntries() { return LTabbedStackEntries(*this); }

    // ---- selection
    uint32_t selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(uint32_t index) { setSelectedIndex_notify(index, true); }
    void setSelectedIndex_notify(uint32_t index, bool notify);
    void setSelectedController(LViewController& controller);
    LViewController* selectedController() const;
    void tabSelected(platform::Control* tab);
    void refreshTabText();
    void swapVisibleController_withController_notify(LViewController* old, LViewController* replacement, bool notify);
    void swapVisibleController_withController(LViewController* old, LViewController* replacement)
    {
        swapVisibleController_withController_notify(old, replacement, true);
    }
    void swapContentView_withView(platform::View* old, platform::View* replacement);
    uint32_t defaultIndex() const { return m_defaultIndex; }
    // Only stored. It takes effect in viewWillAppear while defaultIndexOnAppear is on, which then
    // resets the selection at each appearance.
    void setDefaultIndex(uint32_t index) { m_defaultIndex = index; }
    bool defaultIndexOnAppear() const { return m_defaultIndexOnAppear; }
    void setDefaultIndexOnAppear(bool on) { m_defaultIndexOnAppear = on; }
    LTabbedStackControllerDelegate* delegate() const { return m_delegate; }
    // Not owned. The delegate must outlive its use here or be cleared with null, which is checked
    // before each call.
    void setDelegate(LTabbedStackControllerDelegate* delegate) { m_delegate = delegate; }

    // ---- style (each heard by the controller itself)
    void setValueOnAllTabs_forKey(const platform::Value& value, const std::string& key);
    void updateTabsWithProperty(const std::string& name);
    void observeValueForKeyPath_ofObject_change_context(const std::string& keyPath, platform::Object& object,
        const platform::KeyValueChange& change, void* context) override;

    using OptionalColor = std::optional<platform::Color>;
// The getter's name supplies both the field and the announced key, so it must equal the registered
// property name. For tabTopColor, the setter writes m_tabTopColor and announces "tabTopColor".
#define QV_TABBED_COLOR(getter, setter)                                                                                \
    const OptionalColor& getter() const                                                                                \
    {                                                                                                                  \
        return m_##getter;                                                                                             \
    }                                                                                                                  \
    void setter(OptionalColor color)                                                                                   \
    {                                                                                                                  \
        announce(m_##getter, std::move(color), #getter);                                                               \
    }
    QV_TABBED_COLOR(tabTopColor, setTabTopColor)
    QV_TABBED_COLOR(tabBottomColor, setTabBottomColor)
    QV_TABBED_COLOR(tabSelectedTopColor, setTabSelectedTopColor)
    QV_TABBED_COLOR(tabSelectedBottomColor, setTabSelectedBottomColor)
    QV_TABBED_COLOR(tabBorderLight, setTabBorderLight)
    QV_TABBED_COLOR(tabBorderDark, setTabBorderDark)
    QV_TABBED_COLOR(tabSelectedBorderLight, setTabSelectedBorderLight)
    QV_TABBED_COLOR(tabSelectedBorderDark, setTabSelectedBorderDark)
    QV_TABBED_COLOR(tabTextColor, setTabTextColor)
    QV_TABBED_COLOR(tabTextShadow, setTabTextShadow)
    QV_TABBED_COLOR(tabSelectedTextColor, setTabSelectedTextColor)
    QV_TABBED_COLOR(tabSelectedTextShadow, setTabSelectedTextShadow)
#undef QV_TABBED_COLOR
    float tabCornerRadius() const
    {
        return m_tabCornerRadius;
    }
    void setTabCornerRadius(float radius)
    {
        announce(m_tabCornerRadius, radius, "tabCornerRadius");
    }
    float tabBorderWidth() const
    {
        return m_tabBorderWidth;
    }
    // Reaches the tabs as their "borderWidth"; the controller's own borderWidth is the gap between
    // the well's edge and the content.
    void setTabBorderWidth(float width)
    {
        announce(m_tabBorderWidth, width, "tabBorderWidth");
    }
    float tabHeight() const
    {
        return m_tabHeight;
    }
    // Moves the strip's lower edge and the well with it: a height of 60 in a view 480 high leaves
    // 420 for the well.
    void setTabHeight(float height)
    {
        announce(m_tabHeight, height, "tabHeight");
    }
    float borderWidth() const
    {
        return m_borderWidth;
    }
    void setBorderWidth(float width)
    {
        announce(m_borderWidth, width, "borderWidth");
    }
    float cornerRadius() const
    {
        return m_cornerRadius;
    }
    void setCornerRadius(float radius)
    {
        m_cornerRadius = radius;
    }

    // ---- views
    void loadView() override;
    void viewDidLoad() override;
    void resetIBOutlets() override;
    void layoutViews();
    void layoutTabs();
    LFrame* tabView() const
    {
        return m_tabView.get();
    }
    LGradientWell* backgroundView() const
    {
        return m_backgroundView.get();
    }
    platform::View* contentView() const
    {
        return m_contentView.get();
    }
    LShadowOverlay* topShadow() const
    {
        return m_topShadow.get();
    }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    // The field is written between the two notices, so an observer that reads the property back
    // after the second gets the new value. Equal values are not filtered out: setting the same
    // colour again still notifies.
    template <typename T> void announce(T& field, T value, const char* key)
    {
        platform::KeyValueObserving::willChangeValueForKey(*this, key);
        field = std::move(value);
        platform::KeyValueObserving::didChangeValueForKey(*this, key);
    }
    Ref<LSquareTab> newTabFor(LViewController& controller) const;

    // The position in this list is the tab's place from left to right and the index used by the
    // selection and the delegate.
    std::vector<Ref<LTabbedStackEntry>> m_entries;
    // Starts at 0, so the first child added counts as selected without any call. It can lie past
    // the end of the list, as when that is empty, so selectedController() checks it.
    uint32_t m_selectedIndex = 0;
    uint32_t m_defaultIndex = 0;
    bool m_defaultIndexOnAppear = false;
    LTabbedStackControllerDelegate* m_delegate = nullptr;
    float m_tabHeight = 48;
    float m_borderWidth = 5;
    float m_cornerRadius = 0;
    // Optional, so a colour can be unset; the constructor gives each of them a value except
    // m_tabSelectedTextShadow.
    OptionalColor m_tabTopColor, m_tabBottomColor, m_tabSelectedTopColor, m_tabSelectedBottomColor;
    OptionalColor m_tabBorderLight, m_tabBorderDark, m_tabSelectedBorderLight, m_tabSelectedBorderDark;
    OptionalColor m_tabTextColor, m_tabTextShadow, m_tabSelectedTextColor, m_tabSelectedTextShadow;
    float m_tabCornerRadius = 3;
    float m_tabBorderWidth = 1;
    // The four views are created together in loadView and released together in resetIBOutlets, so
    // a test of one tells whether the others exist.
    Ref<LFrame> m_tabView;
    Ref<LGradientWell> m_backgroundView;
    Ref<platform::View> m_contentView;
    Ref<LShadowOverlay> m_topShadow;
};
