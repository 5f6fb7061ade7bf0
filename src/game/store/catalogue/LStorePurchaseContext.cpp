#include "game/store/catalogue/LStorePurchaseContext.h"

#include "base/core/expression/LXExpressionNode.h"

platform::Value LStorePurchaseContext::valueForKeyPath(std::string_view path) const
{
    try {
        return m_dataSource.valueForKeyPath(path);
    } catch (const LXEvaluationFailure&) {
        // An object without that property: the path reaches nothing.
        return {};
    }
}
