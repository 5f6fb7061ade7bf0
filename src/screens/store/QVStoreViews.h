#pragma once

// The parts of the store screen: the header (title, balances, add money, close), the row
// of category buttons, and the paged grid of store cells with its empty-category blurb.
// The header is also the train and check-in screens' header.

#include "game/store/catalogue/LStoreElement.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "platform/foundation/Notification.h"
#include "platform/ui/ImageView.h"
#include "screens/store/QVStoreItemCellView.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVItemListView.h"
#include "view/widgets/QVMoneyView.h"

#include <set>
#include <string>
#include <vector>

class QVStoreState;

// ---- header

class QVStoreHeaderViewDelegate {
public:
    virtual ~QVStoreHeaderViewDelegate() = default;
    virtual void closeClicked() = 0;
    virtual void addMoneyClicked() = 0;
};

class QVStoreHeaderView : public platform::View {
    QV_DECLARE_CLASS(QVStoreHeaderView)
public:
    static constexpr const char* kNibName = "QVStoreHeaderView";

    // From its layout, set up once; none, logged, when the layout does not load.
    static Ref<QVStoreHeaderView> create();
    void doOneTimeInit();
    void setDelegate(QVStoreHeaderViewDelegate* delegate) { m_delegate = delegate; }
    QVStoreHeaderViewDelegate* delegate() const { return m_delegate; }
    void setTitle(const std::string& title);
    // Hidden balances give the title the header's width, centred.
    void setMoneyViewHidden(bool hidden);
    QVMoneyView* moneyView() const { return m_moneyView.get(); }
    const platform::Rect& standardTitleRect() const { return m_standardTitleRect; }

    void closeClicked();
    void addMoneyClicked();

    // The tablet's header stands partly above the screen it heads (its balances use the
    // large art there): the screen's bounds grow round it, what the screen shows staying
    // where it stood, so that every part of the header takes touches.
    void didMoveToSuperview() override;

    Ref<LButton> closeButton;
    Ref<LFrame> closeButtonFrame, subtitleFrame;
    Ref<QVFontLabel> titleLabel;

private:
    Ref<QVMoneyView> m_moneyView;
    QVStoreHeaderViewDelegate* m_delegate = nullptr;
    platform::Rect m_standardTitleRect;
    bool m_didOneTimeInit = false;
};

// ---- category buttons

class QVCategoryListViewDelegate {
public:
    virtual ~QVCategoryListViewDelegate() = default;
    virtual void installCategory(const Ref<QVStoreCategoryDef>& category) = 0;
};

class QVCategoryCellView : public platform::View, public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVCategoryCellView)
public:
    static constexpr const char* kNibName = "QVCategoryCellView";

    void configureForCategory(const Ref<QVStoreCategoryDef>& category, QVCategoryListViewDelegate* delegate);
    void setHighlighted(bool highlighted);
    void buttonClicked(QVButtonFrame& frame) override;
    const Ref<QVStoreCategoryDef>& userData() const { return m_userData; }

    Ref<LFrame> labelFrame;
    Ref<QVButtonFrame> buttonFrame;
    Ref<platform::ImageView> highlightImageView;

private:
    Ref<QVStoreCategoryDef> m_userData;
    QVCategoryListViewDelegate* m_delegate = nullptr;
    bool m_didOneTimeInit = false;
};

class QVCategoryListView : public QVItemListView, public QVItemListViewDelegate {
    QV_DECLARE_CLASS(QVCategoryListView)
public:
    QVCategoryListView();
    explicit QVCategoryListView(const platform::Rect& frame);

    void setCategories_delegate(std::vector<Ref<QVStoreCategoryDef>> categories, QVCategoryListViewDelegate* delegate);
    const std::vector<Ref<QVStoreCategoryDef>>& categories() const { return m_categories; }
    void highlightCategory(const Ref<QVStoreCategoryDef>& category);
    const Ref<QVStoreCategoryDef>& lastSelectedUserData() const { return m_lastSelectedUserData; }

    int32_t numElements(QVItemListView&) override { return int32_t(m_categories.size()); }
    std::string cellNibName(QVItemListView&) override { return QVCategoryCellView::kNibName; }
    bool centerElementsIfSinglePage(QVItemListView&) override { return true; }
    void configureCell_cell_atIndex_inPage(
        QVItemListView& list, platform::View& cell, int32_t index, QVSimplePageView& page) override;

protected:
    // See-through pages: the screen's backdrop shows between the buttons.
    Ref<QVSimplePageView> makePage() override;

private:
    std::vector<Ref<QVStoreCategoryDef>> m_categories;
    Ref<QVStoreCategoryDef> m_lastSelectedUserData;
    QVCategoryListViewDelegate* m_listDelegate = nullptr;
};

// ---- the grid

class QVStoreItemListViewDelegate {
public:
    virtual ~QVStoreItemListViewDelegate() = default;
    virtual std::vector<Ref<LStoreElement>> storeElements() = 0;
    virtual Ref<QVStoreCategoryDef> gridCategoryDef() = 0;
    virtual void buyClicked(LStoreElement& element) = 0;
    virtual void tutorialBuyClicked(LStoreElement& element) = 0;
    virtual void updateStorePageDisplay_totalPages(int32_t page, int32_t totalPages) = 0;
};

class QVStoreItemListView : public QVItemListView, public QVItemListViewDelegate, public QVStoreItemCellViewDelegate {
    QV_DECLARE_CLASS(QVStoreItemListView)
public:
    QVStoreItemListView();
    explicit QVStoreItemListView(const platform::Rect& frame);
    ~QVStoreItemListView() override;

    void doOneTimeSetup();
    // The grid of the state's elements, on the focus element's page (the first page
    // when there is none or the category does not list it).
    void refreshWithStoreData_focusStoreElement(QVStoreState* state, LStoreElement* focus);
    void refreshWithStoreData(QVStoreState* state) { refreshWithStoreData_focusStoreElement(state, nullptr); }
    bool scrollToItemWithIdentifier(const std::string& identifier);
    int32_t indexOfItemWithIdentifier(const std::string& identifier) const;
    int32_t pageIndexForItemIndex(int32_t index) const;
    QVStoreItemCellView* activeCellViewForStoreItemId(const std::string& identifier) const;
    void markCellSoldOut(QVStoreItemCellView& cell);
    LStoreElement* storeElement(int32_t index) const;
    const std::vector<Ref<LStoreElement>>& storeElements() const { return m_storeElements; }
    const std::set<std::string>& soldOutStoreElements() const { return m_soldOutStoreElements; }
    QVFontLabel* noItemsLabel() const { return m_noItemsLabel.get(); }
    platform::ImageView* noItemsBackgroundView() const { return m_noItemsBackgroundView.get(); }

    // Item list delegate
    int32_t numElements(QVItemListView&) override { return int32_t(m_storeElements.size()); }
    std::string cellNibName(QVItemListView&) override { return QVStoreItemCellView::nibName(); }
    bool centerElementsIfSinglePage(QVItemListView&) override { return false; }
    void configureCell_cell_atIndex_inPage(
        QVItemListView& list, platform::View& cell, int32_t index, QVSimplePageView& page) override;
    bool respondsToDidTileItemListPages() const override { return true; }
    void didTileItemListPages(QVItemListView& list) override;

    // Cells
    void buyClicked(int32_t cellIndex) override;

    // Notifications
    void playerChanged();
    void inventoryCountChanged(platform::Notification& note);
    void uniqueGameDefInstantiated(platform::Notification& note);

protected:
    // See-through pages: the panel shows between the cells.
    Ref<QVSimplePageView> makePage() override;

private:
    void reconfigureCell(QVStoreItemCellView& cell);
    QVStoreItemListViewDelegate* gridDelegate() const;

    std::vector<Ref<LStoreElement>> m_storeElements;
    std::set<std::string> m_soldOutStoreElements;
    Weak<platform::Object> m_storeItemListDelegate;
    Ref<QVFontLabel> m_noItemsLabel;
    Ref<platform::ImageView> m_noItemsBackgroundView;
    bool m_didOneTimeSetup = false;
    platform::Weak<platform::Object> m_observedPlayer;
};
