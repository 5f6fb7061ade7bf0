#pragma once

// One page of a paged list: a fixed row (or column) of cells loaded from a cell
// layout, evenly spaced, each shown or hidden by its position. Cells are the subviews
// tagged 2000 + position. A page whose cells do not fill it can centre the shown ones.
// Main thread only.

#include "platform/ui/View.h"
#include "view/widgets/QVPagingView.h"

#include <string>

class QVSimplePageViewDelegate {
public:
    virtual ~QVSimplePageViewDelegate() = default;
    virtual bool isHorizontal() const = 0;
    virtual bool doUniformSpacing() const = 0;
};

class QVSimplePageView : public platform::View {
    QV_DECLARE_CLASS(QVSimplePageView)
public:
    static constexpr int64_t kCellTagBase = 2000;

    QVSimplePageView();

    // Measures one cell of the layout: its whole length along the axis, and how many
    // fit in the page (0 when the cell cannot be loaded or has no length).
    static void params_pageSize_nib_elementWidth_numElements(
        bool horizontal, platform::Size pageSize, const std::string& nibName, int32_t* elementWidth, int32_t* count);
    // The delegate (any object implementing QVSimplePageViewDelegate) is not kept alive.
    void initForSize_nib_delegate(platform::Size size, const std::string& nibName, platform::Object* delegate);

    // Hides every cell.
    void reset();
    platform::View* viewAtIndex(int32_t index) const;
    platform::View* activateViewAtIndex(int32_t index);
    platform::View* getActiveViewAtIndex(int32_t index) const;
    std::vector<Ref<platform::View>> activeViews() const;
    int32_t numActiveElements() const;
    void setOriginForIndex_view(int32_t index, platform::View& cell);
    // Centres the shown cells as a group when spacing is uniform and the page is partly filled.
    void finalizePage();

    platform::View* hitTest_withEvent(platform::Point point, platform::Event* event) override;

    int32_t pageIndex() const { return m_pageIndex; }
    void setPageIndex(int32_t index) { m_pageIndex = index; }
    bool makeInvisible() const { return m_makeInvisible; }
    void setMakeInvisible(bool invisible) { m_makeInvisible = invisible; }
    int32_t numElementsPerPage() const { return m_numElementsPerPage; }
    int32_t elementWidth() const { return m_elementWidth; }
    int32_t elementSpacing() const { return m_elementSpacing; }
    int32_t leftIndent() const { return m_leftIndent; }
    QVSimplePageViewDelegate* delegate() const;

private:
    Weak<platform::Object> m_delegate;
    Ref<QVPagingOrient> m_orient = QVPagingOrient::createForOrient(true);
    int32_t m_pageIndex = 0;
    int32_t m_numElementsPerPage = 0;
    int32_t m_elementWidth = 0;
    int32_t m_elementSpacing = 0;
    int32_t m_leftIndent = 0;
    bool m_makeInvisible = false;
};

namespace QVCellNib {
// The view classes cell and page layouts may name (the platform's, frames, the lists' own).
void registerCellClasses();
// The root view of the named cell layout, its view classes registered first, with the
// layout's outlets set on it where its class declares them; none, logged, when it does
// not load.
Ref<platform::View> viewFromNib(const std::string& nibName);
} // namespace QVCellNib
