#pragma once

// A callback operation of an engine object: the member function to call and a
// name for descriptions. Two selectors are the same operation when their member
// functions are equal, so (target, selector) pairs can be removed exactly.
//
//   node->schedule(CC_SELECTOR(Hut::tick));          // void Hut::tick(float dt)
//   CCCallFuncN::actionWithTarget_selector(hut, CC_SELECTOR(Hut::landed)); // void Hut::landed(CCNode*)

#include "platform/foundation/Object.h"

template <typename... Args> struct CCSelector {
    using Method = void (platform::Object::*)(Args...);

    Method method = nullptr;
    const char* name = "";

    CCSelector() = default;
    CCSelector(std::nullptr_t) { }
    template <typename T>
    CCSelector(void (T::*member)(Args...), const char* selectorName = "")
        : method(static_cast<Method>(member))
        , name(selectorName)
    {
        static_assert(std::is_base_of_v<platform::Object, T>, "selectors name operations of engine objects");
    }

    explicit operator bool() const { return method != nullptr; }
    bool operator==(const CCSelector& other) const { return method == other.method; }

    // The target must be an object of the class the member came from.
    void invoke(platform::Object& target, Args... args) const { (target.*method)(args...); }
};

// A timer or update callback: receives the elapsed seconds.
using SEL_SCHEDULE = CCSelector<float>;

// CC_SELECTOR(Class::member): the selector with the member's name for descriptions.
#define CC_SELECTOR(member) ::ccMakeSelector(&member, #member)

template <typename T, typename... Args> CCSelector<Args...> ccMakeSelector(void (T::*member)(Args...), const char* name)
{
    return CCSelector<Args...>(member, name);
}
