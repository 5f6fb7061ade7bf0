#include "platform/foundation/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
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
