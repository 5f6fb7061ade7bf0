/*
 * Free functions without state of their own that query the device and the view tree or create
 * views for the screens. The idiom test also decides how createForAppropriateIdiom places its
 * container, and failures come back as an empty result rather than stopping the caller.
 */
#include "view/widgets/QVViewExtensions.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Screen.h"
#include "view/uilib/LModalDialog.h"

using namespace platform;

namespace QVViewExtensions {

bool isForIPad()
{
    return Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Pad;
}

View* subviewAtIndex(const View& view, int64_t index)
{
    // The sign is tested first, so the cast to unsigned only sees values it keeps unchanged.
    if (index < 0 || uint64_t(index) >= view.subviews().size())
        return nullptr;
    return view.subviews()[size_t(index)].get();
}

Rect convertToTutorialRect(const View* view)
{
    if (!view)
        return {};
    View* root = Services::get<LRootViewControllerServices>()->rootView();
    return view->convertRect_toView(view->bounds(), root);
}

Ref<LInvisibleView> createForAppropriateIdiom(const Rect& rect)
{
    // On a phone, a rectangle at (40, 30) of 200 x 100 becomes (0, 0) with the same size.
    Rect frame = isForIPad() ? rect : Rect { {}, rect.size };
    auto view = makeRef<LInvisibleView>(frame);
    view->setBackgroundColor(clearColor());
    return view;
}

Ref<View> viewFromNib(const std::string& layoutName)
{
    Expected<LoadedLayout> loaded = LayoutLoader::loadNamed(layoutName, nullptr);
    if (!loaded) {
        log(LogLevel::Error, LogGroup::Widgets, loaded.error().localizedDescription());
        return {};
    }
    return loaded->root;
}

void setImageAndFixScale(ImageView& view, Ref<Image> image)
{
    // The platform's image views draw at the screen's scale already.
    view.setImage(std::move(image));
}

} // namespace QVViewExtensions
