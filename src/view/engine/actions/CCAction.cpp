/*
 * Gives the action tree its default behaviour: starting records the node in both pointers,
 * stopping clears only the acting one, and stepping or updating just logs an error.
 */
#include "view/engine/actions/CCAction.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/support/ccMacros.h"

#include <cstdint>

void CCAction::init()
{
    m_originalTarget = nullptr;
    m_target = nullptr;
    m_tag = kCCActionTagInvalid;
}

// Carries over only the tag; both node pointers keep their null defaults, so copying a running
// action does not tie the copy to its node.
Ref<CCAction> CCAction::copyWithZone() const
{
    Ref<CCAction> copy = makeRef<CCAction>();
    copy->setTag(m_tag);
    return copy;
}

std::string CCAction::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | Tag = %i>", ccClassName(*this), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), m_tag);
}

void CCAction::startWithTarget(CCNode* target)
{
    m_originalTarget = target;
    m_target = target;
}

void CCAction::stop()
{
    m_target = nullptr;
}

// The root has no behaviour of its own; a subclass that forgets to override is told so.
void CCAction::step(ccTime)
{
    LLOG_ERROR(LogGroup::Actions, "[Action step]. override me");
}

void CCAction::update(ccTime)
{
    LLOG_ERROR(LogGroup::Actions, "[Action update]. override me");
}
