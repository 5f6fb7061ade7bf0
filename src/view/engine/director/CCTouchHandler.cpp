/*
 * Holds what both kinds of touch handler share: a delegate tracked without owning it, and a
 * priority. The dispatcher finds handlers through hasDelegate and orders them with sortByPriority.
 */
#include "view/engine/director/CCTouchHandler.h"

#include "platform/foundation/Format.h"
#include "view/engine/support/ccMacros.h"

CCTouchHandler::CCTouchHandler(platform::Object& delegate, int32_t priority)
    : m_delegate(delegate)
    , m_priority(priority)
{
}

bool CCTouchHandler::hasDelegate(const platform::Object* object) const
{
    // A gone delegate's address may be reused by a new object: it matches nothing.
    return object && m_delegate.address() == object && !m_delegate.expired();
}

std::string CCTouchHandler::description() const
{
    return platform::stringWithFormat("<%s = %p | priority = %d>", ccClassName(*this).c_str(), this, m_priority);
}

// Negative when a comes first: priorities -1 and 3 give -1, equal ones give 0. Comparing instead
// of subtracting avoids overflow with extreme values.
int sortByPriority(const CCTouchHandler& a, const CCTouchHandler& b)
{
    if (a.priority() < b.priority())
        return -1;
    if (a.priority() > b.priority())
        return 1;
    return 0;
}
