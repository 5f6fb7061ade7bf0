/*
 * Lays out one reusable page of equal cells made from a named layout. Initialising measures one
 * cell to learn how many fit, works out spacing and indent, then loads that many cells, tags them
 * by position and leaves them hidden. A page is filled by resetting it, activating the positions
 * needed and finishing with finalizePage(), which counts the cells shown by then. The loader that
 * turns a layout into a cell lives here too.
 */
#include "view/widgets/QVSimplePageView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/ui/Layout.h"
#include "view/widgets/QVItemListView.h"
#include "view/widgets/QVViewExtensions.h"

#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;

void QVCellNib::registerCellClasses()
{
    platform::LayoutLoader::registerViewClasses();
    LFrame::staticClass();
    QVDetailView::staticClass();
    QVSimplePageView::staticClass();
    QVPagingView::staticClass();
    QVScrollClipFrame::staticClass();
    QVItemListView::staticClass();
}

Ref<View> QVCellNib::viewFromNib(const std::string& nibName)
{
    // The static's initialiser runs the registration on the first load only.
    static const bool registered = (registerCellClasses(), true);
    (void)registered;
    platform::Expected<platform::LoadedLayout> loaded = platform::LayoutLoader::loadNamed(nibName, nullptr);
    if (!loaded) {
        platform::log(platform::LogLevel::Error, LogGroup::Widgets, loaded.error().localizedDescription());
        return {};
    }
    // A cell's outlets belong to the cell itself: its root view, where its class declares them.
    View& root = *loaded->root;
    for (const auto& [name, view] : loaded->outlets) {
        // An outlet is set only where the root's class has a writable, single object property of
        // that name and the view fits the property's class; others are skipped without a log line.
        // A property that names no class takes any view.
        const platform::Property* property = root.objectClass()->propertyNamed(name);
        if (!property || property->readOnly || property->typeCode != '@' || property->isArray)
            continue;
        if (const platform::Class* wanted = property->objectClass();
            wanted && !view->objectClass()->isSubclassOf(*wanted))
            continue;
        property->setter(root, platform::Value(Ref<platform::Object>(view)));
    }
    return loaded->root;
}

QV_DEFINE_CLASS(QVSimplePageView, platform::View, builder)
{
}

QVSimplePageView::QVSimplePageView() = default;

QVSimplePageViewDelegate* QVSimplePageView::delegate() const
{
    return dynamic_cast<QVSimplePageViewDelegate*>(m_delegate.lock().get());
}

void QVSimplePageView::params_pageSize_nib_elementWidth_numElements(
    bool horizontal, Size pageSize, const std::string& nibName, int32_t* elementWidth, int32_t* count)
{
    Ref<QVPagingOrient> orient = QVPagingOrient::createForOrient(horizontal);
    Ref<View> cell = QVCellNib::viewFromNib(nibName);
    float length = cell ? std::trunc(orient->boundForSize(cell->frame().size)) : 0;
    if (elementWidth)
        *elementWidth = static_cast<int32_t>(length);
    // A page 300 long takes trunc(300 / 70) = 4 cells of 70.
    if (count) {
        // A cell that did not load, or has no length, fits no times (rather than dividing by zero).
        float fits = length >= 1 ? std::trunc(orient->boundForSize(pageSize) / length) : 0;
        *count = fits > 0 ? static_cast<int32_t>(fits) : 0;
    }
}

void QVSimplePageView::initForSize_nib_delegate(Size size, const std::string& nibName, platform::Object* delegateObject)
{
    // Stored first, since delegate() reads this member.
    m_delegate = Weak<platform::Object>(delegateObject);
    QVSimplePageViewDelegate* pageDelegate = delegate();
    setFrame({ {}, size });
    m_orient = QVPagingOrient::createForOrient(pageDelegate ? pageDelegate->isHorizontal() : true);

    params_pageSize_nib_elementWidth_numElements(
        m_orient->horizontal, size, nibName, &m_elementWidth, &m_numElementsPerPage);
    float length = m_orient->boundForSize(size);
    bool uniform = pageDelegate && pageDelegate->doUniformSpacing();
    int32_t n = m_numElementsPerPage;
    int32_t w = m_elementWidth;
    // Uniform spacing counts the two ends as gaps too. With 4 cells of 70 in 300, 20 is left over:
    // uniform gives 20 / 5 = 4 between cells and an indent of (300 - 292) / 2 = 4; otherwise it is
    // 20 / 4 = 5 between cells and half of that, 2.5 cut to 2, at the start.
    int32_t gaps = uniform ? n + 1 : n;
    // There are no gaps to divide by when nothing fits and spacing is not uniform.
    m_elementSpacing = gaps > 0 ? static_cast<int32_t>(std::trunc((length - float(w * n)) / float(gaps))) : 0;
    float indent
        = uniform ? (length - float(m_elementSpacing * (n - 1) + w * n)) * 0.5f : float(m_elementSpacing) * 0.5f;
    m_leftIndent = static_cast<int32_t>(std::trunc(indent));

    for (int32_t i = 0; i < n; ++i) {
        Ref<View> cell = QVCellNib::viewFromNib(nibName);
        if (!cell)
            break;
        // The tag records the cell's position; viewAtIndex() and reset() go by it.
        cell->setTag(kCellTagBase + i);
        addSubview(*cell);
        setOriginForIndex_view(i, *cell);
    }
    reset();
}

void QVSimplePageView::reset()
{
    // Back to the places of a full page too: a page centred for a few cells is reused
    // for any other page.
    for (const Ref<View>& cell : subviews()) {
        cell->setHidden(true);
        // A subview whose tag lies outside the page's range is hidden but not moved.
        int64_t position = cell->tag() - kCellTagBase;
        if (position >= 0 && position < m_numElementsPerPage)
            setOriginForIndex_view(static_cast<int32_t>(position), *cell);
    }
}

View* QVSimplePageView::viewAtIndex(int32_t index) const
{
    // Only the page's own cells: a tag deeper inside a cell is not a position.
    for (const Ref<View>& cell : subviews()) {
        if (cell->tag() == kCellTagBase + index)
            return cell.get();
    }
    return nullptr;
}

View* QVSimplePageView::activateViewAtIndex(int32_t index)
{
    View* cell = viewAtIndex(index);
    if (cell)
        cell->setHidden(false);
    return cell;
}

View* QVSimplePageView::getActiveViewAtIndex(int32_t index) const
{
    // A hidden cell answers the same as a missing one: null.
    View* cell = viewAtIndex(index);
    return cell && !cell->isHidden() ? cell : nullptr;
}

std::vector<Ref<View>> QVSimplePageView::activeViews() const
{
    std::vector<Ref<View>> shown;
    for (const Ref<View>& cell : subviews()) {
        if (!cell->isHidden())
            shown.push_back(cell);
    }
    return shown;
}

int32_t QVSimplePageView::numActiveElements() const
{
    return static_cast<int32_t>(activeViews().size());
}

void QVSimplePageView::setOriginForIndex_view(int32_t index, View& cell)
{
    Size own = cell.frame().size;
    Rect placed { { (frame().size.width - own.width) / 2, (frame().size.height - own.height) / 2 }, own };
    // With an indent of 4, a spacing of 4 and cells of 70, the step is 74 and position 2 lands at
    // 4 + 2 * 74 = 152.
    float step = std::trunc(m_orient->boundForSize(own)) + float(m_elementSpacing);
    float along = float(m_leftIndent) + float(index) * step;
    if (m_orient->horizontal)
        placed.origin.x = along;
    else
        placed.origin.y = along;
    cell.setFrame(placed.integral());
}

void QVSimplePageView::finalizePage()
{
    QVSimplePageViewDelegate* pageDelegate = delegate();
    if (!pageDelegate || !pageDelegate->doUniformSpacing())
        return;
    int32_t shown = numActiveElements();
    // A full page already stands at its places, and an empty one has nothing to centre.
    if (shown < 1 || shown >= m_numElementsPerPage || subviews().empty())
        return;
    float c = float(m_elementSpacing);
    float o = std::trunc(m_orient->boundForSize(subviews().front()->frame().size));
    float length = m_orient->boundForSize(frame().size);
    // Two cells of 70 with a spacing of 4 take 144 of 300, so the first starts at 156 / 2 = 78 and
    // the second at 152.
    float start = std::trunc((length - (float(shown - 1) * c + float(shown) * o)) * 0.5f);
    float along = start;
    // Hidden cells are moved too, in subview order, so the group is centred only when the shown
    // cells come first.
    for (const Ref<View>& cell : subviews()) {
        Rect moved = cell->frame();
        if (m_orient->horizontal)
            moved.origin.x = along;
        else
            moved.origin.y = along;
        cell->setFrame(moved);
        along += c + o;
    }
}

View* QVSimplePageView::hitTest_withEvent(Point point, platform::Event* event)
{
    View* hit = View::hitTest_withEvent(point, event);
    // An invisible page gives up touches on its empty area, while its cells still take theirs.
    if (hit == this && m_makeInvisible)
        return nullptr;
    return hit;
}
