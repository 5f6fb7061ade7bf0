#pragma once

// The typed handle to a lazy definition reference: `->` loads on first use and
// gives the definition as T, raising LGameDefinitionNotFoundException when the
// registry has no such definition (or holds one of another class). An empty handle
// is "no reference"; using it raises the same exception.
//
//   LDefinitionProxy<QVGameplayDefaultDef> tuning = QVGameplayDefaultDef::getDefault();
//   int pets = tuning->maxActivePets();

#include "game/model/definitions/LGameDefinitionProxy.h"

#include <string>
#include <utility>

// Implemented beside LGameDefinitionProxy: raises for an empty handle or a definition
// that is not of the expected class.
[[noreturn]] void LDefinitionProxyRaise(const LGameDefinitionProxy* proxy, const char* expectedClass);

template <typename T> class LDefinitionProxy {
public:
    LDefinitionProxy() = default;
    explicit LDefinitionProxy(Ref<LGameDefinitionProxy> proxy)
        : m_proxy(std::move(proxy))
    {
    }
    // A new proxy for T's type and the identifier (no lookup happens).
    static LDefinitionProxy forIdentifier(std::string identifier)
    {
        return LDefinitionProxy(
            LGameDefinitionProxy::proxyForType_andIdentifier(T::staticDefinitionType(), std::move(identifier)));
    }

    // The definition (loads on first use; raises when it cannot be had).
    Ref<T> get() const
    {
        if (!m_proxy)
            LDefinitionProxyRaise(nullptr, T::runtimeClassName());
        Ref<T> typed = dynamicRefCast<T>(m_proxy->definition());
        if (!typed)
            LDefinitionProxyRaise(m_proxy.get(), T::runtimeClassName());
        return typed;
    }
    T* operator->() const { return get().get(); }
    T& operator*() const { return *get(); }

    // Without loading
    explicit operator bool() const { return static_cast<bool>(m_proxy); }
    const Ref<LGameDefinitionProxy>& proxy() const { return m_proxy; }
    bool hasValidGameDefinition() const { return m_proxy && m_proxy->hasValidGameDefinition(); }
    std::string definitionIdentifier() const { return m_proxy ? m_proxy->definitionIdentifier() : std::string(); }

private:
    Ref<LGameDefinitionProxy> m_proxy;
};
