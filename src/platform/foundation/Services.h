#pragma once

// The one registry for seams: a lower library declares an interface (an Object subclass whose virtuals
// have neutral defaults), a higher library registers its implementation at start-up, and the lower code
// asks for it when it needs it. Until something is registered, `get` answers a shared instance of the
// interface itself, so callers never check for none.
//
//   struct QVRewardServices : platform::Object { virtual Ref<Reward> generate(...) { return {}; } };
//   platform::Services::set<QVRewardServices>(makeRef<StoreRewardServices>());
//   platform::Services::get<QVRewardServices>()->generate(...);
//
// `reset()` forgets every registration; the data reset and the test main call it.

#include "platform/foundation/Object.h"

#include <atomic>
#include <cstdint>
#include <typeindex>

namespace platform {

class Services {
public:
    template <typename Interface> static void set(Ref<Interface> implementation)
    {
        static_assert(std::is_base_of_v<Object, Interface>, "a service interface is a platform::Object");
        store(std::type_index(typeid(Interface)), Ref<Object>(std::move(implementation)));
    }

    // The registered implementation, or the interface's own neutral instance.
    template <typename Interface> static Ref<Interface> get()
    {
        Ref<Object> found = lookup(std::type_index(typeid(Interface)));
        if (!found) {
            if constexpr (std::is_abstract_v<Interface>)
                return {};
            else
                found = storeDefault(std::type_index(typeid(Interface)), makeRef<Interface>());
        }
        return staticRefCast<Interface>(found);
    }

    // The registered implementation only; empty when none was registered.
    template <typename Interface> static Ref<Interface> registered()
    {
        return staticRefCast<Interface>(lookupRegistered(std::type_index(typeid(Interface))));
    }

    template <typename Interface> static void remove() { store(std::type_index(typeid(Interface)), {}); }

    static void reset();

    // Moves on with every set, remove and reset.
    static uint64_t generation() { return s_generation.load(std::memory_order_acquire); }

    // One seam as `get` answers it, kept by a caller that asks for it at every turn (twice for
    // each network request): the registry is asked again only after a registration changed.
    // Not safe from two threads at once: its holder guards it.
    template <typename Interface> class Cached {
    public:
        Interface* get()
        {
            const uint64_t now = generation();
            if (now != m_generation) {
                m_service = Services::get<Interface>();
                m_generation = now;
            }
            return m_service.get();
        }

    private:
        Ref<Interface> m_service;
        uint64_t m_generation = ~uint64_t(0);
    };

private:
    static void store(std::type_index key, Ref<Object> implementation);
    static Ref<Object> lookup(std::type_index key);
    static Ref<Object> lookupRegistered(std::type_index key);
    // Keeps the first default made for `key` when two threads race to make one.
    static Ref<Object> storeDefault(std::type_index key, Ref<Object> fallback);

    static std::atomic<uint64_t> s_generation;
};

} // namespace platform
