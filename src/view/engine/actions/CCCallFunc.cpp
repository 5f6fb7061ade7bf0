/*
 * Invokes a stored selector on a retained object as soon as the action starts. The start step goes
 * through the virtual execute, so a subclass changes the call by overriding that alone.
 */
#include "view/engine/actions/CCCallFunc.h"

#include "platform/foundation/Format.h"
#include "view/engine/support/ccMacros.h"

#include <cstdint>

Ref<CCCallFunc> CCCallFunc::actionWithTarget_selector(platform::Object* target, CCSelector<> selector)
{
    Ref<CCCallFunc> action = makeRef<CCCallFunc>();
    action->initWithTarget_selector(target, selector);
    return action;
}

void CCCallFunc::initWithTarget_selector(platform::Object* target, CCSelector<> selector)
{
    m_targetCallback = Ref<platform::Object>(target);
    m_selector = selector;
}

Ref<CCAction> CCCallFunc::copyWithZone() const
{
    // The copy calls the same object, which is retained once more, not duplicated.
    return actionWithTarget_selector(m_targetCallback.get(), m_selector);
}

std::string CCCallFunc::description() const
{
    // The cast keeps the low 32 bits of the address to fit %08X.
    return platform::stringWithFormat("<%@ = %08X | Tag = %i | target = %@ | selector = %@>", ccClassName(*this),
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), m_tag,
        m_targetCallback ? ccClassName(*m_targetCallback) : std::string("(null)"), selectorName());
}

void CCCallFunc::startWithTarget(CCNode* target)
{
    // The base start comes first because overrides of execute read m_target.
    CCActionInstant::startWithTarget(target);
    execute();
}

void CCCallFunc::execute()
{
    // The call may replace the callback object or drop the last other reference to it.
    if (Ref<platform::Object> callee = m_targetCallback; callee && m_selector)
        m_selector.invoke(*callee);
}
