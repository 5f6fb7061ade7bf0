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
#include <cstring>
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
        , m_call(&Call<T, C, M>::kCall)
    {
        static_assert(std::derived_from<T, Object>, "targets are platform::Object subclasses");
        static_assert(std::derived_from<T, C>, "the method belongs to the target's class or a base of it");
        static_assert(std::is_function_v<M>, "a member function, not a data member");
        static_assert(std::is_invocable_v<M C::*, C&, Args...> || std::is_invocable_v<M C::*, C&>,
            "the method takes the callback's arguments or nothing");
        static_assert(sizeof(M C::*) <= sizeof(m_method) && alignof(M C::*) <= alignof(MethodBytes),
            "a member function pointer fits in place");
        static_assert(std::is_trivially_copyable_v<M C::*>);
        std::memcpy(&m_method, &method, sizeof method);
    }

    explicit operator bool() const { return m_call != nullptr; }

    // Calls the method on the target; false (nothing called) when the target is gone.
    bool invoke(Args... args) const
    {
        Ref<Object> alive = m_target.lock();
        if (!alive || !m_call)
            return false;
        m_call->call(m_method, *alive, std::forward<Args>(args)...);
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
        // The member pointer's type, so pairs made through different target types (a
        // class and its base) still compare equal; then the pointers themselves.
        return *m_call->methodType == *other.m_call->methodType && m_call->same(m_method, other.m_method);
    }

private:
    // The member function pointer, held in place (every pair is made by the thousand when
    // a saved game loads: no allocation each); its type is known to `m_call` only.
    struct alignas(alignof(void (Object::*)())) MethodBytes {
        unsigned char bytes[sizeof(void(Object::*)())];
    };

    // What a pair of one member pointer type does with the bytes it holds.
    struct CallOps {
        void (*call)(const MethodBytes& method, Object& target, Args... args);
        const std::type_info* methodType;
        bool (*same)(const MethodBytes& method, const MethodBytes& other);
    };

    template <typename T, typename C, typename M> struct Call {
        static M C::*method(const MethodBytes& bytes)
        {
            M C::*method;
            std::memcpy(&method, &bytes, sizeof method);
            return method;
        }
        static void call(const MethodBytes& bytes, Object& target, Args... args)
        {
            C& object = static_cast<T&>(target);
            if constexpr (std::is_invocable_v<M C::*, C&, Args...>)
                std::invoke(method(bytes), object, std::forward<Args>(args)...);
            else
                std::invoke(method(bytes), object);
        }
        // Only called when both pairs hold a member pointer of this type.
        static bool same(const MethodBytes& a, const MethodBytes& b) { return method(a) == method(b); }
        static constexpr CallOps kCall { &call, &typeid(M C::*), &same };
    };

    Weak<Object> m_target;
    const CallOps* m_call = nullptr;
    MethodBytes m_method {};
};

} // namespace platform
