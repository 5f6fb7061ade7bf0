/*
 * Builds a tool bar option from its layout and connects the button frame and label found there.
 * Loading registers the widget classes, reads the layout, casts its root and binds the outlets by
 * name. Either part may be missing, so the configuring methods check for null, and they run the
 * one-time setup themselves.
 */
#include "view/widgets/QVToolBarMenuOptionView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Layout.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"

using namespace platform;

QV_DEFINE_CLASS(QVToolBarMenuOptionView, LInvisibleView, builder)
{
    // These names match the outlet keys that fromLoadedLayout looks up.
    builder.property("buttonFrame", &QVToolBarMenuOptionView::buttonFrame, &QVToolBarMenuOptionView::setButtonFrame);
    builder.property("buttonLabel", &QVToolBarMenuOptionView::buttonLabel, &QVToolBarMenuOptionView::setButtonLabel);
}

QVToolBarMenuOptionView::~QVToolBarMenuOptionView() = default;

Ref<QVToolBarMenuOptionView> QVToolBarMenuOptionView::loadFromLayout()
{
    // Must precede loading, as the layout's root has to come out as this class.
    QVWidgetClasses::registerAll();
    Expected<LoadedLayout> loaded = LayoutLoader::loadNamed(kLayoutName, nullptr);
    if (!loaded) {
        log(LogLevel::Error, LogGroup::Widgets, "Tool bar option: " + loaded.error().localizedDescription());
        return {};
    }
    Ref<QVToolBarMenuOptionView> option = fromLoadedLayout(*loaded);
    if (!option)
        log(LogLevel::Error, LogGroup::Widgets, "Tool bar option: the layout's root is no QVToolBarMenuOptionView");
    return option;
}

Ref<QVToolBarMenuOptionView> QVToolBarMenuOptionView::fromLoadedLayout(const LoadedLayout& loaded)
{
    // A root of another type gives null. A missing outlet leaves its member untouched.
    Ref<QVToolBarMenuOptionView> option = dynamicRefCast<QVToolBarMenuOptionView>(loaded.root);
    if (!option)
        return {};
    // The layout's outlets belong to its root view.
    if (auto it = loaded.outlets.find("buttonFrame"); it != loaded.outlets.end())
        option->setButtonFrame(dynamicRefCast<QVButtonFrame>(it->second));
    if (auto it = loaded.outlets.find("buttonLabel"); it != loaded.outlets.end())
        option->setButtonLabel(dynamicRefCast<QVFontLabel>(it->second));
    return option;
}

void QVToolBarMenuOptionView::oneTimeInit()
{
    // Both configuring methods call this, so repeated calls must have no effect.
    if (didOneTimeInit)
        return;
    didOneTimeInit = true;
    setBackgroundColor(clearColor());
}

void QVToolBarMenuOptionView::configLabel(const std::string& stringKey)
{
    oneTimeInit();
    // Without a bound label the text is silently skipped.
    if (m_buttonLabel)
        QVFramePresets::configToolBarLabel(*m_buttonLabel, stringKey);
}
