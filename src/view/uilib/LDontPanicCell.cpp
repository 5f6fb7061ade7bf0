/*
 * Registers LDontPanicCell with the class system as a kind of LNotificationCell and adds no
 * properties; its picture name and text come from the overrides in the class itself.
 */
#include "view/uilib/LDontPanicCell.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Colors.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "view/uilib/CoreGraphicsSupport.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LNotificationCell.h"
#include "view/uilib/QVFontLabel.h"

#include <cmath>

using platform::Color;
using platform::Rect;

QV_DEFINE_CLASS(LDontPanicCell, LNotificationCell, builder)
{
}
