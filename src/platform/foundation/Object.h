#pragma once

// Intrusive reference counting for every shared game object.
//
//   Ref<T>   owning pointer, may be empty ("none")
//   Weak<T>  zeroing weak reference; lock() gives a Ref or nothing
//   makeRef  the only way objects are created (the count starts at one and is adopted)

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace platform {

class Class;
class Object;

namespace detail {

// Shared by an object and every Weak pointing at it. The object clears `target`
// (under the spin lock) before its memory goes away, so lock() never touches
// freed memory.
class WeakControl {
public:
    explicit WeakControl(Object* target)
        : m_target(target)
    {
    }
    void retain() noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept;
    // Returns the object with one extra strong reference, or null when it is gone.
    Object* tryRetainTarget() noexcept;
    void detach() noexcept;
    bool expired() const noexcept;

private:
    void lockSpin() const noexcept;
    void unlockSpin() const noexcept { m_spin.clear(std::memory_order_release); }

    mutable std::atomic_flag m_spin = ATOMIC_FLAG_INIT;
    std::atomic<uint32_t> m_count { 1 };
    Object* m_target;
};

} // namespace detail

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    void retain() const noexcept { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void release() const noexcept
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }
    uint32_t retainCount() const noexcept { return m_refCount.load(std::memory_order_acquire); }

    // Text used by "%@" in formats and by log lines.
    virtual std::string description() const;
    // The runtime class when the type registered one (see Class.h), else null.
    virtual const Class* objectClass() const { return nullptr; }

    // Internal: the weak control block, made on first use.
    detail::WeakControl* weakControl() const;
    // Internal: takes a strong reference unless the count already reached zero.
    bool tryRetain() const noexcept;

protected:
    // Singletons that live for the whole run may override to never go away.
    virtual void destroy() const;

private:
    mutable std::atomic<uint32_t> m_refCount { 1 };
    mutable std::atomic<detail::WeakControl*> m_weak { nullptr };
};

template <typename T> class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept { }
    // Retains: use for `Ref<T> protect{*this}`.
    Ref(T& object) noexcept
        : m_ptr(&object)
    {
        m_ptr->retain();
    }
    explicit Ref(T* object) noexcept
        : m_ptr(object)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    Ref(const Ref& other) noexcept
        : Ref(other.m_ptr)
    {
    }
    Ref(Ref&& other) noexcept
        : m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) noexcept
        : Ref(static_cast<T*>(other.get()))
    {
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept
        : m_ptr(static_cast<T*>(other.leakRef()))
    {
    }
    ~Ref()
    {
        if (m_ptr)
            m_ptr->release();
    }

    Ref& operator=(const Ref& other) noexcept
    {
        Ref(other).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        Ref(std::move(other)).swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept
    {
        Ref().swap(*this);
        return *this;
    }

    // Takes over a reference the caller already owns (no retain).
    static Ref adopt(T* object) noexcept
    {
        Ref r;
        r.m_ptr = object;
        return r;
    }
    // Gives up ownership without releasing.
    T* leakRef() noexcept { return std::exchange(m_ptr, nullptr); }

    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    void swap(Ref& other) noexcept { std::swap(m_ptr, other.m_ptr); }

private:
    T* m_ptr = nullptr;
};

template <typename T, typename U> bool operator==(const Ref<T>& a, const Ref<U>& b)
{
    return a.get() == b.get();
}
template <typename T> bool operator==(const Ref<T>& a, std::nullptr_t)
{
    return !a;
}
template <typename T, typename U> bool operator==(const Ref<T>& a, const U* b)
{
    return a.get() == b;
}

template <typename T, typename... Args> Ref<T> makeRef(Args&&... args)
{
    static_assert(std::is_base_of_v<Object, T>, "makeRef creates platform::Object subclasses");
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

namespace detail {

// dynamic_cast<T*>(object), remembered per dynamic type. Where a T sits in an object,
// seen from its U, is the same for every object of one dynamic type; a cast across a
// class tree searches the type information each time (hundreds of instructions), and
// loaders cast thousands of objects of a handful of classes. Each thread keeps the
// answers for the last eight dynamic types it met, per T and U.
template <typename T, typename U> T* rememberedDynamicCast(U* object)
{
    if constexpr (std::is_base_of_v<std::remove_cv_t<T>, std::remove_cv_t<U>>) {
        return object;
    } else {
        if (!object)
            return nullptr;
        constexpr ptrdiff_t kNotA = PTRDIFF_MIN;
        struct Known {
            const std::type_info* type;
            ptrdiff_t offset;
        };
        static thread_local Known known[8];
        static thread_local unsigned used = 0;
        const std::type_info* type = &typeid(*object);
        auto* base = reinterpret_cast<const volatile char*>(object);
        for (unsigned i = 0; i < used; ++i) {
            if (known[i].type == type) {
                return known[i].offset == kNotA ? nullptr
                                                : reinterpret_cast<T*>(const_cast<char*>(base + known[i].offset));
            }
        }
        T* cast = dynamic_cast<T*>(object);
        ptrdiff_t offset = cast ? reinterpret_cast<const volatile char*>(cast) - base : kNotA;
        // The oldest answer makes room once all eight are taken.
        if (used < 8)
            known[used++] = { type, offset };
        else {
            for (unsigned i = 1; i < 8; ++i)
                known[i - 1] = known[i];
            known[7] = { type, offset };
        }
        return cast;
    }
}

} // namespace detail

// Checked downcast: empty when the object is not a T.
template <typename T, typename U> Ref<T> dynamicRefCast(const Ref<U>& ref)
{
    return Ref<T>(detail::rememberedDynamicCast<T>(ref.get()));
}
template <typename T, typename U> Ref<T> staticRefCast(const Ref<U>& ref)
{
    return Ref<T>(static_cast<T*>(ref.get()));
}

template <typename T> class Weak {
public:
    Weak() noexcept = default;
    Weak(std::nullptr_t) noexcept { }
    Weak(T* object) { assign(object); }
    Weak(T& object) { assign(&object); }
    Weak(const Ref<T>& ref) { assign(ref.get()); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>> Weak(const Ref<U>& ref)
    {
        assign(static_cast<T*>(ref.get()));
    }
    Weak(const Weak& other)
        : m_control(other.m_control)
        , m_ptr(other.m_ptr)
    {
        if (m_control)
            m_control->retain();
    }
    Weak(Weak&& other) noexcept
        : m_control(std::exchange(other.m_control, nullptr))
        , m_ptr(std::exchange(other.m_ptr, nullptr))
    {
    }
    ~Weak() { clear(); }

    Weak& operator=(const Weak& other)
    {
        Weak(other).swap(*this);
        return *this;
    }
    Weak& operator=(Weak&& other) noexcept
    {
        Weak(std::move(other)).swap(*this);
        return *this;
    }

    Ref<T> lock() const
    {
        if (!m_control)
            return {};
        if (!m_control->tryRetainTarget())
            return {};
        return Ref<T>::adopt(m_ptr);
    }
    bool expired() const { return !m_control || m_control->expired(); }
    // The address it was made from, for identity comparisons only (never dereference).
    const T* address() const { return m_ptr; }
    void clear()
    {
        if (m_control)
            m_control->release();
        m_control = nullptr;
        m_ptr = nullptr;
    }
    void swap(Weak& other) noexcept
    {
        std::swap(m_control, other.m_control);
        std::swap(m_ptr, other.m_ptr);
    }

private:
    void assign(T* object)
    {
        if (!object)
            return;
        m_control = object->weakControl();
        m_control->retain();
        m_ptr = object;
    }

    detail::WeakControl* m_control = nullptr;
    T* m_ptr = nullptr;
};

// Hash and ordering by identity, so Refs can key std containers. std::hash comes
// with <string>; <functional> stays out of this header, which nearly every file includes.
struct RefHash {
    template <typename T> size_t operator()(const Ref<T>& r) const { return std::hash<const void*>()(r.get()); }
};

} // namespace platform

using platform::makeRef;
using platform::Ref;
using platform::Weak;

template <typename T> struct std::hash<platform::Ref<T>> {
    size_t operator()(const platform::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.get()); }
};
