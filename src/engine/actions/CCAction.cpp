/*
 * Keeps the basic state of an action: its tag and the node it runs on. startWithTarget records the
 * node twice and stop clears only target_, so originalTarget_ still names it afterwards.
 */
#include "engine/actions/CCAction.h"

#include "engine/ccMacros.h"
#include "platform/foundation/Format.h"

#include <cstdint>
#include <cstdio>

void CCAction::init()
{
    originalTarget_ = nullptr;
    target_ = nullptr;
    tag_ = kCCActionTagInvalid;
}

Ref<CCAction> CCAction::copyWithZone() const
{
    // Only the tag is carried over; the copy does not share this action's targets.
    Ref<CCAction> copy = makeRef<CCAction>();
    copy->setTag(tag_);
    return copy;
}

std::string CCAction::description() const
{
    return platform::stringWithFormat(
        "<%@ = %08X | Tag = %i>", ccClassName(*this), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)), tag_);
}

void CCAction::startWithTarget(CCNode* target)
{
    originalTarget_ = target;
    target_ = target;
}

void CCAction::stop()
{
    target_ = nullptr;
}

// The root has no behaviour of its own; a subclass that forgets to override is told so.
void CCAction::step(ccTime)
{
    std::fputs("[Action step]. override me\n", stderr);
}

void CCAction::update(ccTime)
{
    std::fputs("[Action update]. override me\n", stderr);
}
