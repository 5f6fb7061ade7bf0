/*
 * Selects by calling buttonTouched at the index and buttonClickCanceled elsewhere; -1 matches
 * none, so all get cancelled.
 */
#include "view/uilib/LSegmentControl.h"

using namespace platform;

void LSegmentControl::setButtonSelectedAtIndex(int32_t index)
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (int64_t(i) == int64_t(index))
            m_buttons[i]->buttonTouched();
        else
            m_buttons[i]->buttonClickCanceled();
    }
    m_selectedIndex = index;
}
