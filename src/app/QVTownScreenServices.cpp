/*
 * Provides the default town screen, a green field with a line of text, for when no other town
 * service is registered. makeTownScreen() keeps the new screen in m_townScreen, where townScreen()
 * finds it until dispose() clears it.
 */
#include "app/QVTownScreenServices.h"

#include "platform/ui/Colors.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "view/uilib/LViewController.h"

namespace {

// Stands in for the town until the town library registers its screen: a plain view
// telling the player the game has loaded.
class QVTownStandInScreen final : public LViewController {
public:
    void loadView() override
    {
        platform::Rect bounds = platform::Screen::mainScreen().landscapeBounds();
        auto view = makeRef<platform::View>(bounds);
        auto field = makeRef<platform::View>(bounds);
        field->setBackgroundColor(platform::colorWithRed_green_blue_alpha(0.35f, 0.62f, 0.3f, 1));
        field->setAutoresizingMask(platform::ViewAutoresizingFlexibleWidth | platform::ViewAutoresizingFlexibleHeight);
        view->addSubview(*field);
        // Centred vertically: with a height of 320 the label starts at 140 and is 40 high, so its
        // middle lies at 160.
        auto label
            = makeRef<platform::Label>(platform::Rect::make(0, bounds.size.height / 2 - 20, bounds.size.width, 40));
        label->setText("The town is loaded (stand-in screen)");
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(platform::colorWithWhite_alpha(1, 1));
        label->setBackgroundColor(std::nullopt);
        field->addSubview(*label);
        setView(view.get());
    }
};

} // namespace

Ref<LViewController> QVTownScreenServices::makeTownScreen()
{
    // Replaces the reference to an earlier screen. An override that does not set m_townScreen must
    // override townScreen() and dispose() as well.
    m_townScreen = makeRef<QVTownStandInScreen>();
    return m_townScreen;
}
