/*
 * Puts the registration of view classes behind one call, the layout loader's own first, then the
 * general controls and the widgets.
 */
#include "widgets/QVWidgetClasses.h"

#include "platform/ui/Layout.h"
#include "uilib/LButton.h"
#include "uilib/LProgressFrame.h"
#include "uilib/QVFontLabel.h"
#include "widgets/QVBadgeView.h"
#include "widgets/QVButtonFrame.h"
#include "widgets/QVMoneyView.h"
#include "widgets/QVPlayerView.h"
#include "widgets/QVPriceFrame.h"
#include "widgets/QVToolBar.h"
#include "widgets/QVToolBarMenuOptionView.h"

namespace QVWidgetClasses {

void registerAll()
{
    platform::LayoutLoader::registerViewClasses();
    // Classes are listed as template arguments, so a new one also needs its declaring header
    // included above.
    platform::registerClasses<LFrame, LButton, LProgressFrame, QVFontLabel>();
    platform::registerClasses<QVBadgeView, QVButtonFrame, QVMoneyView, QVPlayerView, QVPriceFrame, QVToolBar,
        QVToolBarContainer, QVToolBarMenuOptionView>();
}

} // namespace QVWidgetClasses
