/*
 * Keeps an object's strong count and its weak control block in step, so that a weak pointer yields
 * either a live, retained object or null. Both tryRetainTarget() and the destructor's detach()
 * take the control's spin lock, which keeps the memory valid while a retain is attempted.
 */
#include "platform/foundation/Object.h"

#include "platform/foundation/Class.h"

#include <cstdio>
#include <thread>
#include <typeinfo>

namespace platform {
namespace detail {

void WeakControl::lockSpin() const noexcept
{
    while (m_spin.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

// The object holds one count and each Weak another, so the block lasts until the last of them lets
// go.
void WeakControl::release() noexcept
{
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

Object* WeakControl::tryRetainTarget() noexcept
{
    lockSpin();
    Object* target = m_target;
    if (target && !target->tryRetain())
        target = nullptr;
    unlockSpin();
    return target;
}

void WeakControl::detach() noexcept
{
    lockSpin();
    m_target = nullptr;
    unlockSpin();
}

bool WeakControl::expired() const noexcept
{
    lockSpin();
    // The strong count reaches zero before the destructor detaches, so either sign means gone.
    bool gone = m_target == nullptr || m_target->retainCount() == 0;
    unlockSpin();
    return gone;
}

} // namespace detail

Object::~Object()
{
    // Weak pointers must see "gone" before the memory is reused.
    if (detail::WeakControl* control = m_weak.load(std::memory_order_acquire)) {
        control->detach();
        control->release();
    }
}

void Object::destroy() const
{
    delete this;
}

bool Object::tryRetain() const noexcept
{
    uint32_t count = m_refCount.load(std::memory_order_relaxed);
    while (count != 0) {
        // A failed exchange reloads `count`, so a drop to zero in between ends the loop.
        if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return true;
    }
    return false;
}

detail::WeakControl* Object::weakControl() const
{
    detail::WeakControl* control = m_weak.load(std::memory_order_acquire);
    if (control)
        return control;
    auto* fresh = new detail::WeakControl(const_cast<Object*>(this));
    // When two threads race here, the loser finds the winner's block in `control` and frees its
    // own.
    if (m_weak.compare_exchange_strong(control, fresh, std::memory_order_acq_rel))
        return fresh;
    fresh->release();
    return control;
}

std::string Object::description() const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(this));
    if (const Class* cls = objectClass())
        return "<" + cls->name() + " " + buffer + ">";
    return std::string("<") + buffer + ">";
}

} // namespace platform
