/*
 * Drives target-and-method pairs through a small class family whose methods append to a string
 * trace. A pair is made from an object and a member function pointer, then copied, emptied,
 * invoked or compared. The tests read back the trace, the bool that `invoke` returns and the
 * result of `==`. The object lives by the test's own Ref, so setting that Ref to null is what
 * makes a pair expire.
 */
#include "platform/foundation/TargetAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::makeRef;
using platform::Object;
using platform::Ref;
using platform::TargetAction;

namespace {

// A base and a subclass that overrides one method virtually, a second base (so the
// subclass's methods need an adjusted `this`), and methods with and without arguments.
class Counter : public Object {
public:
    virtual void bump(int by) { trace.push_back("base+" + std::to_string(by)); }
    void tick() { trace.push_back("tick"); }
    void tock() { trace.push_back("tock"); }
    std::vector<std::string> trace;
};

class Tagged {
public:
    virtual ~Tagged() = default;
    int tag = 7;
};

class Special : public Tagged, public Counter {
public:
    // Multiplying by `tag`, which lives in the other base, makes a badly adjusted `this` visible:
    // with tag 7, bump(2) must leave "special+14".
    void bump(int by) override { trace.push_back("special+" + std::to_string(by * tag)); }
    void mark(int by) { trace.push_back("mark" + std::to_string(by + tag)); }
};

} // namespace

TEST(Foundation_TargetAction, InvokesTheMethodOnItsTargetWithOrWithoutArguments)
{
    Ref<Special> target = makeRef<Special>();
    TargetAction<int>(*target, &Counter::bump).invoke(2); // virtual: the override runs
    TargetAction<int>(*target, &Special::mark).invoke(1); // through the second base's offset
    TargetAction<int>(*target, &Counter::tick).invoke(5); // a method that takes nothing
    TargetAction<int> copy = TargetAction<int>(*target, &Counter::tock);
    TargetAction<int> assigned;
    // `assigned` must not depend on `copy`, which is emptied next. The emptied pair returns false
    // and adds nothing, so the trace ends with the single "tock" from `assigned`.
    assigned = copy;
    copy = TargetAction<int>();
    EXPECT_FALSE(copy.invoke(1));
    EXPECT_TRUE(assigned.invoke(3));
    EXPECT_EQ(target->trace, (std::vector<std::string> { "special+14", "mark8", "tick", "tock" }));
}

TEST(Foundation_TargetAction, NeverKeepsItsTargetAliveAndReportsWhenItIsGone)
{
    Ref<Counter> target = makeRef<Counter>();
    TargetAction<int> action(*target, &Counter::tick);
    EXPECT_TRUE(action.hasTarget(*target));
    EXPECT_EQ(target->retainCount(), 1u);
    // Taken while the object lives; later it is compared but not dereferenced.
    const Object* address = target.get();
    target = nullptr;
    EXPECT_TRUE(action.expired());
    EXPECT_FALSE(action.invoke(1));
    EXPECT_EQ(action.targetAddress(), address); // identity stays for removal by address
}

TEST(Foundation_TargetAction, PairsAreEqualByTargetAndMethodWhateverTheTypeTheyWereMadeThrough)
{
    Ref<Special> special = makeRef<Special>();
    Ref<Counter> other = makeRef<Counter>();
    // The Counter part of a Special can sit at another address than the whole object, yet both
    // pairs must compare equal.
    Counter& asBase = *special;
    const TargetAction<int> tick(*special, &Counter::tick);
    struct Case {
        const char* what;
        TargetAction<int> action;
        bool equal;
    };
    const Case cases[] = {
        { "the same target and method", TargetAction<int>(*special, &Counter::tick), true },
        { "made through the base type", TargetAction<int>(asBase, &Counter::tick), true },
        { "another method of the same type", TargetAction<int>(*special, &Counter::tock), false },
        { "another target", TargetAction<int>(*other, &Counter::tick), false },
        { "a method of another member type", TargetAction<int>(*special, &Special::mark), false },
        { "an empty pair", TargetAction<int>(), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tick == c.action, c.equal) << c.what;
        // Asked in both orders, because equality has to be symmetric.
        EXPECT_EQ(c.action == tick, c.equal) << c.what;
    }
    EXPECT_TRUE(TargetAction<int>() == TargetAction<int>());
}
