#pragma once

// A (weak target, member function) pair: how timers and observers that are later
// removed "by target and operation" are stored. Two pairs made from the same object
// and the same member function compare equal, whatever their argument list. The
// target is never kept alive by the pair: invoke() locks it first and reports when
// it is gone so the owner can drop the entry.
//
//   TargetAction<Timer&> tick(*this, &Town::tick);   // void Town::tick(Timer&) or void Town::tick()

#include "platform/foundation/Object.h"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace platform {

template <typename... Args> class TargetAction {
public:
    TargetAction() = default;

    // `method` takes Args... or nothing; it may belong to a base class of the target.
    template <typename T, typename C, typename M>
    TargetAction(T& target, M C::*method)
        : m_target(static_cast<Object*>(&target))
        , m_call(std::make_shared<Call<T, C, M>>(method))
    {
        static_assert(std::derived_from<T, Object>, "targets are platform::Object subclasses");
        static_assert(std::derived_from<T, C>, "the method belongs to the target's class or a base of it");
        static_assert(std::is_function_v<M>, "a member function, not a data member");
        static_assert(std::is_invocable_v<M C::*, C&, Args...> || std::is_invocable_v<M C::*, C&>,
            "the method takes the callback's arguments or nothing");
    }

    explicit operator bool() const { return m_call != nullptr; }

    // Calls the method on the target; false (nothing called) when the target is gone.
    bool invoke(Args... args) const
    {
        Ref<Object> alive = m_target.lock();
        if (!alive || !m_call)
            return false;
        m_call->call(*alive, std::forward<Args>(args)...);
        return true;
    }

    bool expired() const { return m_target.expired(); }
    // Identity only; never dereferenced.
    const Object* targetAddress() const { return m_target.address(); }
    bool hasTarget(const Object& object) const { return m_target.address() == &object && !m_target.expired(); }

    bool operator==(const TargetAction& other) const
    {
        if (m_target.address() != other.m_target.address())
            return false;
        if (!m_call || !other.m_call)
            return m_call == other.m_call;
        return m_call->same(*other.m_call);
    }

private:
    struct CallBase {
        virtual ~CallBase() = default;
        virtual void call(Object& target, Args... args) const = 0;
        // The member pointer's type and address, so pairs made through different
        // target types (a class and its base) still compare equal.
        virtual const std::type_info& methodType() const = 0;
        virtual const void* methodAddress() const = 0;
        bool same(const CallBase& other) const
        {
            return methodType() == other.methodType() && sameMethod(other.methodAddress());
        }
        virtual bool sameMethod(const void* otherMethod) const = 0;
    };

    template <typename T, typename C, typename M> struct Call final : CallBase {
        explicit Call(M C::*m)
            : method(m)
        {
        }
        void call(Object& target, Args... args) const override
        {
            C& object = static_cast<T&>(target);
            if constexpr (std::is_invocable_v<M C::*, C&, Args...>)
                std::invoke(method, object, std::forward<Args>(args)...);
            else
                std::invoke(method, object);
        }
        const std::type_info& methodType() const override { return typeid(M C::*); }
        const void* methodAddress() const override { return &method; }
        bool sameMethod(const void* otherMethod) const override
        {
            return *static_cast<M C::*const*>(otherMethod) == method;
        }
        M C::*method;
    };

    Weak<Object> m_target;
    std::shared_ptr<const CallBase> m_call;
};

} // namespace platform
