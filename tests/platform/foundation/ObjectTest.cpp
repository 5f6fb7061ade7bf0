#include "platform/foundation/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Logs its own lifetime so tests can compare a whole trace.
class TraceObject : public platform::Object {
public:
    TraceObject(std::string name, std::string& trace)
        : m_name(std::move(name))
        , m_trace(trace)
    {
    }
    ~TraceObject() override { m_trace += "destroy(" + m_name + ") "; }

private:
    std::string m_name;
    std::string& m_trace;
};

class Base : public platform::Object { };
class Derived : public Base { };

// A side class that sits at an offset inside the objects that have it.
class Side {
public:
    virtual ~Side() = default;
    int mark = 7;
};
template <int N> class WithSide : public platform::Object, public Side {
public:
    int padding[N + 1] = {};
};
template <int N> class WithoutSide : public platform::Object {
public:
    int padding[N + 1] = {};
};

} // namespace

TEST(Foundation_Object, MakeRefAdoptsAndLastReleaseDestroys)
{
    std::string trace;
    {
        Ref<TraceObject> a = makeRef<TraceObject>("a", trace);
        EXPECT_EQ(a->retainCount(), 1u);
        {
            Ref<TraceObject> b = a;
            EXPECT_EQ(a->retainCount(), 2u);
        }
        EXPECT_EQ(a->retainCount(), 1u);
        trace += "scope-end ";
    }
    EXPECT_EQ(trace, "scope-end destroy(a) ");
}

TEST(Foundation_Object, ProtectingReferenceKeepsSelfAliveThroughCallout)
{
    std::string trace;
    Ref<TraceObject> owner = makeRef<TraceObject>("n", trace);
    TraceObject& self = *owner;
    {
        Ref<TraceObject> protect { self };
        owner = nullptr; // the owner drops its reference during the callout
        EXPECT_EQ(trace, "");
    }
    EXPECT_EQ(trace, "destroy(n) ");
}

TEST(Foundation_Object, WeakZeroesWhenTargetGoes)
{
    std::string trace;
    Ref<TraceObject> strong = makeRef<TraceObject>("w", trace);
    Weak<TraceObject> weak = strong;
    ASSERT_TRUE(weak.lock());
    EXPECT_FALSE(weak.expired());
    strong = nullptr;
    EXPECT_EQ(trace, "destroy(w) ");
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(weak.lock());
}

TEST(Foundation_Object, ConversionsAndCasts)
{
    Ref<Derived> d = makeRef<Derived>();
    Ref<Base> b = d;
    Ref<platform::Object> o = b;
    EXPECT_EQ(o, d);
    EXPECT_TRUE(platform::dynamicRefCast<Derived>(o));
    Ref<platform::Object> plain = makeRef<Base>();
    EXPECT_FALSE(platform::dynamicRefCast<Derived>(plain));
    Weak<Base> wb = d;
    EXPECT_EQ(wb.lock(), d);
}

TEST(Foundation_Object, RememberedCastsAnswerAsDynamicCastForEveryClassMet)
{
    // More classes than a thread remembers, met in turns, so answers are forgotten and
    // found again; casts across to a side class at an offset, and to one they lack.
    std::vector<Ref<platform::Object>> objects;
    auto addBoth = [&]<int... N>(std::integer_sequence<int, N...>)
    {
        (objects.push_back(makeRef<WithSide<N>>()), ...);
        (objects.push_back(makeRef<WithoutSide<N>>()), ...);
    };
    addBoth(std::make_integer_sequence<int, 6>());
    objects.push_back(makeRef<Derived>());
    for (int round = 0; round < 3; ++round) {
        for (const Ref<platform::Object>& object : objects) {
            Side* expected = dynamic_cast<Side*>(object.get());
            EXPECT_EQ(platform::detail::rememberedDynamicCast<Side>(object.get()), expected);
            EXPECT_EQ(platform::dynamicRefCast<Base>(object).get(), dynamic_cast<Base*>(object.get()));
            if (expected)
                EXPECT_EQ(platform::detail::rememberedDynamicCast<Side>(object.get())->mark, 7);
        }
    }
    EXPECT_EQ(platform::detail::rememberedDynamicCast<Side>(static_cast<platform::Object*>(nullptr)), nullptr);
}

TEST(Foundation_Object, WeakLockRacesWithLastReleaseSafely)
{
    // Many threads lock while the owner lets go: each lock either gets a live
    // object or nothing, never a dangling pointer (run under the sanitizers).
    for (int round = 0; round < 200; ++round) {
        Ref<Base> strong = makeRef<Base>();
        Weak<Base> weak = strong;
        std::atomic<bool> go { false };
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                while (!go.load()) { }
                for (int i = 0; i < 50; ++i) {
                    if (Ref<Base> alive = weak.lock()) {
                        EXPECT_GT(alive->retainCount(), 0u);
                    }
                }
            });
        }
        go = true;
        strong = nullptr;
        for (auto& t : threads)
            t.join();
        EXPECT_FALSE(weak.lock());
    }
}
