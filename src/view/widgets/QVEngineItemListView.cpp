/*
 * Places scene nodes behind a paged list so that each cell's node stands where the cell does.
 * doOneTimeInit_horizontal sets up the list and its controller, and loadScene makes the overlay
 * node. Configuring a cell attaches its node to that overlay and positions it; disabling the cell
 * takes the node off again. The outside delegate is held weakly and supplies the element count and
 * the content of the nodes.
 */
#include "view/widgets/QVEngineItemListView.h"

#include "platform/foundation/Assert.h"
#include "view/engine/director/CCDirector.h"
#include "view/engine/layers/CCScene.h"
#include "view/world/nodes/LGBatchPool.h"

// ---- scene controller

Ref<QVEngineMenuViewController> QVEngineMenuViewController::initWithFrame(const platform::Rect& frame)
{
    Ref<QVEngineMenuViewController> controller = makeRef<QVEngineMenuViewController>();
    controller->setKeepUnusedTexturesInCache(true);
    controller->setPushMyScene(true);
    controller->setViewFrame(frame);
    // view() is first touched after the options and the frame are set, since the view may be
    // loaded on demand, as the isViewLoaded check in cleanup shows.
    controller->view()->setFrame(frame);
    return controller;
}

void QVEngineMenuViewController::loadScene()
{
    // The base has to run first, because scene() is used right after it. The overlay goes in at z
    // 1, above the batch pool at z 0.
    LGEngineViewController::loadScene();
    m_batchPool = LGBatchPool::pool();
    m_batchPool->setContentSize(scene()->contentSize());
    scene()->addChild_z_tag(m_batchPool, 0, kBatchPoolTag);
    m_overlayNode = CCNode::node();
    scene()->addChild_z(m_overlayNode, 1);
    viewWillAppear(true);
    viewDidAppear(true);
}

void QVEngineMenuViewController::shutdown()
{
    viewWillDisappear(true);
    viewDidDisappear(true);
}

// ---- list

QV_DEFINE_CLASS(QVEngineItemListView, QVItemListView, builder)
{
}

QVEngineItemListView::QVEngineItemListView() = default;

QVEngineItemListView::QVEngineItemListView(const platform::Rect& frame)
    : QVItemListView(frame)
{
}

QVEngineItemListView::~QVEngineItemListView() = default;

void QVEngineItemListView::doOneTimeInit_horizontal(const std::string& cellNibName, bool horizontal)
{
    m_fakeNibName = cellNibName;
    completeSetup_preview_horizontal_build_pageBuffer(this, 0, horizontal, false, 0);
    setScrollEnabled(false);
    // A second call repeats the list set-up but keeps the controller it already has.
    if (m_engineVC)
        return;
    m_engineVC = QVEngineMenuViewController::initWithFrame(frame());
    addSubview(*m_engineVC->view());
    sendSubviewToBack(*m_engineVC->view());
}

QVEngineItemListViewDelegate* QVEngineItemListView::ccListDelegate() const
{
    // The strong reference from lock() ends with this statement, so the returned pointer is good
    // only while someone else owns the delegate. The callbacks below hold their own reference for
    // the length of the call.
    return dynamic_cast<QVEngineItemListViewDelegate*>(m_ccListDelegate.lock().get());
}

void QVEngineItemListView::cleanup()
{
    // Moved out first, so the member is already empty while the controller shuts down, and a
    // second cleanup finds nothing to do.
    Ref<QVEngineMenuViewController> controller = std::move(m_engineVC);
    if (!controller)
        return;
    controller->shutdown();
    if (controller->isViewLoaded())
        controller->view()->removeFromSuperview();
}

QVListItemCCNodeProtocol& QVEngineItemListView::asNodeCell(platform::View& cell)
{
    // View and the node protocol are unrelated types, so only a dynamic cast on the whole object
    // can get from one to the other.
    auto* nodeCell = dynamic_cast<QVListItemCCNodeProtocol*>(&cell);
    QV_ASSERT(nodeCell, "Incorrect class subtype!");
    return *nodeCell;
}

int32_t QVEngineItemListView::numElements(QVItemListView&)
{
    Ref<platform::Object> keep = m_ccListDelegate.lock();
    auto* delegate = dynamic_cast<QVEngineItemListViewDelegate*>(keep.get());
    QV_ASSERT(delegate, "Where is my train list delegate??");
    return delegate->numElements(*this);
}

void QVEngineItemListView::configureCell_cell_atIndex_inPage(
    QVItemListView&, platform::View& cellView, int32_t index, QVSimplePageView& page)
{
    QVListItemCCNodeProtocol& cell = asNodeCell(cellView);
    // Runs at every configuration, not just the first, so a cell must tolerate repeated calls. The
    // index is set before reset, so reset already sees the new one.
    cell.doOneTimeInit();
    cell.setIndex(index);
    cell.reset();
    CCNode* node = cell.node();
    QV_ASSERT(node, "CCList item does not have a CCNode!");
    // A node that already has a parent is not added twice. Without an overlay yet, the node is
    // still positioned and gets attached by a later configuration.
    if (!node->parent() && m_engineVC && m_engineVC->overlayNode())
        m_engineVC->overlayNode()->addChild(Ref<CCNode>(node));
    // The cell's bottom-left corner, the scene's y going up.
    platform::Rect frame = cellView.frame();
    // With a page 400 high and a cell at y 50 with height 100, this gives 400 - 150 = 250, or 251
    // in a vertical list.
    float y = page.frame().size.height - (frame.origin.y + frame.size.height) + (isHorizontal() ? 0 : 1);
    node->setPosition(ccp(frame.origin.x, y));
    Ref<platform::Object> keep = m_ccListDelegate.lock();
    if (auto* delegate = dynamic_cast<QVEngineItemListViewDelegate*>(keep.get()))
        delegate->configureNode_forView_atIndex(cell, *this, index);
}

void QVEngineItemListView::disablingCell_cell_atIndex_inPage(
    QVItemListView&, platform::View& cellView, int32_t, QVSimplePageView&)
{
    QVListItemCCNodeProtocol& cell = asNodeCell(cellView);
    CCNode* node = cell.node();
    QV_ASSERT(node, "Disabling a cell that was never created!?!?");
    // Held across the removal, since the parent may have the last reference. A node that sits
    // under some other parent is left there.
    Ref<CCNode> keep(node);
    if (CCNode* parent = node->parent(); parent && m_engineVC && parent == m_engineVC->overlayNode())
        parent->removeChild_cleanup(keep, true);
    cell.reset();
}

void QVEngineItemListView::didTileItemListPages(QVItemListView&)
{
    Ref<platform::Object> keep = m_ccListDelegate.lock();
    if (auto* delegate = dynamic_cast<QVEngineItemListViewDelegate*>(keep.get()))
        delegate->didTileEngineItemListView(*this);
}

Ref<QVSimplePageView> QVEngineItemListView::makePage()
{
    Ref<QVSimplePageView> page = QVItemListView::makePage();
    // Touches between the cells reach the scene under the list.
    page->setMakeInvisible(true);
    return page;
}

void QVEngineItemListView::beganPaging(QVPagingView&)
{
    // Pausing acts on the shared director, so everything it runs stands still until endedPaging
    // resumes it.
    if (CCDirector* director = CCDirector::sharedDirector())
        director->pause();
    for (const Ref<platform::View>& cell : activeItemViews())
        asNodeCell(*cell).beganScrolling();
}

void QVEngineItemListView::endedPaging(QVPagingView&)
{
    if (CCDirector* director = CCDirector::sharedDirector())
        director->resume();
    for (const Ref<platform::View>& cell : activeItemViews())
        asNodeCell(*cell).endedScrolling();
}
