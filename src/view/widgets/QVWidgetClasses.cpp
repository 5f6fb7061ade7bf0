/*
 * Makes the platform's views, the basic game widgets and the composite ones known to the class
 * runtime, so registerAll has to run before a layout that names one is loaded. A new widget that
 * layout files should name needs adding here.
 */
#include "view/widgets/QVWidgetClasses.h"

#include "platform/ui/Layout.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LProgressFrame.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVMoneyView.h"
#include "view/widgets/QVPlayerView.h"
#include "view/widgets/QVPriceFrame.h"
#include "view/widgets/QVToolBar.h"
#include "view/widgets/QVToolBarMenuOptionView.h"

namespace QVWidgetClasses {

void registerAll()
{
    platform::LayoutLoader::registerViewClasses();
    platform::registerClasses<LFrame, LButton, LProgressFrame, QVFontLabel>();
    platform::registerClasses<QVBadgeView, QVButtonFrame, QVMoneyView, QVPlayerView, QVPriceFrame, QVToolBar,
        QVToolBarContainer, QVToolBarMenuOptionView>();
}

} // namespace QVWidgetClasses
