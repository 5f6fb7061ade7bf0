#pragma once

// The item list of the train screens: each cell owns a scene node, drawn by a small
// scene controller placed behind the list, so that animated trains stand where their
// cells stand. The pages are see-through between their cells, scrolling is off (the
// screens page with advancePage), and while the player pages the whole director is
// paused. Main thread only.

#include "view/widgets/QVItemListView.h"
#include "view/world/director/LGEngineViewController.h"

class CCNode;
class LGBatchPool;
class QVEngineItemListView;

// What every cell of a QVEngineItemListView is (besides a view of its cell layout).
class QVListItemCCNodeProtocol {
public:
    virtual ~QVListItemCCNodeProtocol() = default;
    virtual CCNode* node() = 0;
    virtual void reset() = 0;
    virtual void doOneTimeInit() = 0;
    virtual void beganScrolling() = 0;
    virtual void endedScrolling() = 0;
    virtual int32_t index() const = 0;
    virtual void setIndex(int32_t index) = 0;
};

class QVEngineItemListViewDelegate {
public:
    virtual ~QVEngineItemListViewDelegate() = default;
    // The class of the cells' nodes, for the delegate's own use.
    virtual const platform::Class* nodeClass() { return nullptr; }
    virtual void didTileEngineItemListView(QVEngineItemListView&) { }
    virtual int32_t numElements(QVEngineItemListView& list) = 0;
    virtual void configureNode_forView_atIndex(
        QVListItemCCNodeProtocol& cell, QVEngineItemListView& list, int32_t index)
        = 0;
};

// The scene controller behind an engine list: a batch pool (tag 2) and an overlay node
// for the cells' nodes; it pushes its scene over the running one.
class QVEngineMenuViewController : public LGEngineViewController {
public:
    static constexpr int32_t kBatchPoolTag = 2;

    static Ref<QVEngineMenuViewController> initWithFrame(const platform::Rect& frame);
    // The base's scene, then the pool and the overlay, then its own appear steps.
    void loadScene() override;
    // Its disappear steps.
    void shutdown();
    CCNode* overlayNode() const { return m_overlayNode.get(); }
    LGBatchPool* batchPool() const { return m_batchPool.get(); }

private:
    Ref<LGBatchPool> m_batchPool;
    Ref<CCNode> m_overlayNode;
};

class QVEngineItemListView : public QVItemListView, public QVItemListViewDelegate {
    QV_DECLARE_CLASS(QVEngineItemListView)
public:
    QVEngineItemListView();
    explicit QVEngineItemListView(const platform::Rect& frame);
    ~QVEngineItemListView() override;

    // Set-up with itself as the list's delegate, no preview and no buffer, not built;
    // scrolling off; the scene controller made behind the list.
    void doOneTimeInit_horizontal(const std::string& cellNibName, bool horizontal);
    // Any object implementing QVEngineItemListViewDelegate; not kept alive.
    QVEngineItemListViewDelegate* ccListDelegate() const;
    void setCcListDelegate(platform::Object* delegate) { m_ccListDelegate = Weak<platform::Object>(delegate); }
    // Shuts the scene controller down and lets it go; owners call it before dropping the list.
    void cleanup();
    QVEngineMenuViewController* engineVC() const { return m_engineVC.get(); }

    // As its own item-list delegate
    int32_t numElements(QVItemListView&) override;
    std::string cellNibName(QVItemListView&) override { return m_fakeNibName; }
    bool centerElementsIfSinglePage(QVItemListView&) override { return false; }
    void configureCell_cell_atIndex_inPage(
        QVItemListView&, platform::View& cell, int32_t index, QVSimplePageView& page) override;
    bool respondsToDidTileItemListPages() const override { return true; }
    void didTileItemListPages(QVItemListView&) override;
    bool respondsToDisablingCell() const override { return true; }
    void disablingCell_cell_atIndex_inPage(QVItemListView&, platform::View& cell, int32_t, QVSimplePageView&) override;

    // Paging pauses the director.
    bool respondsToBeganPaging() const override { return true; }
    void beganPaging(QVPagingView&) override;
    bool respondsToEndedPaging() const override { return true; }
    void endedPaging(QVPagingView&) override;

protected:
    Ref<QVSimplePageView> makePage() override;

private:
    static QVListItemCCNodeProtocol& asNodeCell(platform::View& cell);

    std::string m_fakeNibName;
    Ref<QVEngineMenuViewController> m_engineVC;
    Weak<platform::Object> m_ccListDelegate;
};
