#include "base/core/CoreClasses.h"

#include "base/core/KeyValueLoading.h"
#include "base/core/LTrace.h"
#include "base/core/expression/LXExpression.h"
#include "platform/foundation/Class.h"

void registerCoreClasses()
{
    platform::registerClasses<LXExpression>();
    // Expressions stand in archives as their text; they are made from it, not
    // filled entry by entry.
    NSObject::overrideObjectWithArchiveInfo(LXExpression::runtimeClassName(),
        [](const platform::Class& cls, const platform::Value& info) -> std::optional<platform::Value> {
            Ref<LXExpression> expression = LXExpression::initWithArchiveInfo(info);
            if (!expression) {
                LTrace("*** Archive info for %@ is %s, not a text", cls.name(), platform::Value::typeName(info.type()));
                return std::nullopt;
            }
            return platform::Value(std::move(expression));
        });
}
