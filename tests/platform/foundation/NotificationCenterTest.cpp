/*
 * Checks which observers a notification centre calls, in what order, and what happens when
 * registrations change or observers vanish. Observers append to a shared string or list as they
 * are called, and each test compares that record with the expected one, so a missing, extra or
 * misplaced call shows up. This works because a post calls its observers before it returns. Most
 * of the rules are tried first with a few observers and then with thousands, and one test
 * registers and removes while other threads post.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::Object;
using platform::Value;

namespace {

// An observer that writes "<name>:<notification> " to a shared trace.
class Listener : public Object {
public:
    Listener(std::string name, std::string& trace)
        : m_name(std::move(name))
        , m_trace(trace)
    {
    }
    void heard(Notification& n) { m_trace += m_name + ":" + n.name() + " "; }
    // Takes no notification, unlike heard; both forms can be registered as a selector.
    void ping() { m_trace += m_name + ":ping "; }

    std::function<void(Listener&)> onHeard; // what else to do while being called
    // Writes to the trace before acting, so the call is on record even when the action removes
    // this listener.
    void heardAndAct(Notification& n)
    {
        heard(n);
        if (onHeard)
            onHeard(*this);
    }

private:
    std::string m_name;
    // A reference, so the string must outlive the listener. The tests pass the fixture's trace,
    // which outlasts their local listeners.
    std::string& m_trace;
};

class Sender : public Object { };

class Foundation_NotificationCenter : public testing::Test {
protected:
    // Each test gets a centre of its own, so registrations cannot leak from one test into the
    // next.
    Ref<NotificationCenter> center = makeRef<NotificationCenter>();
    std::string trace;
};

struct FilterCase {
    const char* filterName; // "" = any
    bool filterFirstSender;
    const char* expected; // which of the four posts reach the observer
};

class Foundation_NotificationCenterFilter : public testing::TestWithParam<FilterCase> { };

} // namespace

TEST_F(Foundation_NotificationCenter, ObserversHearInRegistrationOrderWithPayload)
{
    Ref<Listener> a = makeRef<Listener>("a", trace);
    Ref<Listener> b = makeRef<Listener>("b", trace);
    Ref<Sender> sender = makeRef<Sender>();
    center->addObserver_selector_name_object(*a, &Listener::heard, "qv_test", nullptr);
    // A block has no observer object to name, so the returned token stands for the registration
    // and is what removal takes.
    Ref<Object> token = center->addObserverForName_object_usingBlock("qv_test", nullptr, [&](Notification& n) {
        trace += "block:" + n.name() + (n.object() == sender ? "(sender)" : "") + ":"
            + std::to_string(n.userInfo()["level"].intValue()) + " ";
    });
    center->addObserver_selector_name_object(*b, &Listener::ping, "qv_test", nullptr);

    center->postNotificationName_object_userInfo("qv_test", sender, Value::dictionary({ { "level", 7 } }));
    EXPECT_EQ(trace, "a:qv_test block:qv_test(sender):7 b:ping ");

    trace.clear();
    // Takes out only the block between the two listeners; their order must stay as it was.
    center->removeObserver(*token);
    center->postNotificationName_object("qv_test", nullptr);
    EXPECT_EQ(trace, "a:qv_test b:ping ");
}

// Posts, in order: ("first", s1), ("first", s2), ("second", s1), ("second", none).
TEST_P(Foundation_NotificationCenterFilter, NameAndSenderFiltersSelectPosts)
{
    const FilterCase& c = GetParam();
    Ref<NotificationCenter> center = makeRef<NotificationCenter>();
    Ref<Sender> s1 = makeRef<Sender>(), s2 = makeRef<Sender>();
    std::string heard;
    // Captured by reference, so the block writes the number of the post in progress. It must be
    // raised only after the post has returned.
    int index = 0;
    center->addObserverForName_object_usingBlock(
        c.filterName, c.filterFirstSender ? s1.get() : nullptr, [&](Notification&) { heard += std::to_string(index); });
    // The last post carries no sender, so a filter on s1 has to reject it just as it rejects s2.
    const std::pair<const char*, Ref<Sender>> posts[]
        = { { "first", s1 }, { "first", s2 }, { "second", s1 }, { "second", {} } };
    for (const auto& [name, sender] : posts) {
        center->postNotificationName_object(name, sender);
        ++index;
    }
    EXPECT_EQ(heard, c.expected);
}

// Each digit is the index of a post that got through. With any name and the first sender, posts 0
// and 2 match, giving "02"; adding the name "first" leaves only post 0.
INSTANTIATE_TEST_SUITE_P(Filters, Foundation_NotificationCenterFilter,
    testing::Values(FilterCase { "", false, "0123" }, FilterCase { "first", false, "01" },
        FilterCase { "", true, "02" }, FilterCase { "first", true, "0" }, FilterCase { "third", false, "" }));

TEST_F(Foundation_NotificationCenter, ChangesDuringAPostFollowTheRules)
{
    Ref<Listener> a = makeRef<Listener>("a", trace);
    Ref<Listener> b = makeRef<Listener>("b", trace);
    Ref<Listener> c = makeRef<Listener>("c", trace);
    Ref<Listener> added = makeRef<Listener>("added", trace);
    // Acts in the first post only, since the listener removes itself here; otherwise the second
    // post would register `added` once more.
    a->onHeard = [&](Listener& self) {
        center->removeObserver(self); // itself
        center->removeObserver(*b); // one not yet called in this post
        center->addObserver_selector_name_object(*added, &Listener::heard, "qv_test", nullptr);
    };
    // Has to be registered first: the test needs its action to run while b and c are still waiting
    // for their turn.
    center->addObserver_selector_name_object(*a, &Listener::heardAndAct, "qv_test", nullptr);
    center->addObserver_selector_name_object(*b, &Listener::heard, "qv_test", nullptr);
    center->addObserver_selector_name_object(*c, &Listener::heard, "qv_test", nullptr);

    center->postNotificationName_object("qv_test", nullptr);
    EXPECT_EQ(trace, "a:qv_test c:qv_test "); // b removed before its turn; added not yet

    trace.clear();
    center->postNotificationName_object("qv_test", nullptr);
    // The late registration takes its place at the end, after c.
    EXPECT_EQ(trace, "c:qv_test added:qv_test ");
}

// The same rules with thousands of observers, half listening for one name and half
// for any name (kept apart inside the centre, merged back into registration order).
TEST_F(Foundation_NotificationCenter, ManyObserversKeepOrderAndTheRulesForChangesDuringAPost)
{
    constexpr int kCount = 3000;
    std::vector<int> heard;
    // Callbacks look tokens up by index, because the vector also grows during the first post and
    // may move its elements.
    std::vector<Ref<Object>> tokens(kCount);
    std::vector<int> added; // what observers added during the first post will record
    bool firstPost = true;
    for (int i = 0; i < kCount; ++i) {
        // Odd numbers listen for "qv_many" and even ones for any name, so neighbours in the
        // expected order always come from different groups.
        tokens[size_t(i)]
            = center->addObserverForName_object_usingBlock(i % 2 ? "qv_many" : "", nullptr, [&, i](Notification&) {
                  heard.push_back(i);
                  // Only the first post changes registrations; later ones just record who is
                  // called.
                  if (!firstPost)
                      return;
                  // Observer 0 removes 5, observer 10 removes 15, and so on, so numbers ending in
                  // 5 are gone before their turn.
                  if (i % 10 == 0 && i + 5 < kCount)
                      center->removeObserver(*tokens[size_t(i + 5)]); // not yet called in this post
                  // Observer 7 is heard in the first post and missing from the second.
                  if (i % 7 == 0)
                      center->removeObserver(*tokens[size_t(i)]); // itself, already called
                  // Observers such as 0 and 700 have just removed themselves and still use their
                  // captures here, so the centre must keep a running block alive until it returns.
                  if (i % 100 == 0) {
                      int mark = kCount + i;
                      // Marks start at kCount (3000, 3100, up to 5900), so they cannot be confused
                      // with the original numbers.
                      added.push_back(mark);
                      tokens.push_back(center->addObserverForName_object_usingBlock(
                          "qv_many", nullptr, [&, mark](Notification&) { heard.push_back(mark); }));
                  }
              });
    }

    std::vector<int> expected;
    for (int i = 0; i < kCount; ++i) {
        // Multiples of 7 are still expected here, because they remove themselves only once they
        // have been called.
        if (i % 10 != 5)
            expected.push_back(i);
    }
    center->postNotificationName_object("qv_many", nullptr);
    EXPECT_EQ(heard, expected); // removed ones skipped, added ones not called yet

    firstPost = false;
    heard.clear();
    expected.clear();
    for (int i = 0; i < kCount; ++i) {
        if (i % 10 != 5 && i % 7 != 0)
            expected.push_back(i);
    }
    // Added observers were registered last, so they follow all the survivors, in the order of the
    // observers that added them.
    expected.insert(expected.end(), added.begin(), added.end());
    center->postNotificationName_object("qv_many", nullptr);
    EXPECT_EQ(heard, expected);

    heard.clear();
    center->postNotificationName_object("qv_other", nullptr); // only those of any name
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int i) { return i % 2 == 0 && i < kCount; }));
    // The marks are even too, but they belong to "qv_many"; the i < kCount test keeps them out of
    // this count.
    EXPECT_EQ(heard.size(),
        size_t(std::count_if(expected.begin(), expected.end(), [](int i) { return i % 2 == 0 && i < kCount; })));
    EXPECT_EQ(center->observerCount(), expected.size());

    // Some of these tokens were removed during the first post; removing them a second time must do
    // no harm.
    for (const Ref<Object>& token : tokens)
        center->removeObserver(*token);
    EXPECT_EQ(center->observerCount(), 0u);
}

// Thousands of observers that go away without removing themselves are swept as
// registrations continue, never called, and those that stay are all still heard.
TEST_F(Foundation_NotificationCenter, ManyObserversThatWentAwayAreNeverCalled)
{
    // Holds the references that keep the even-numbered listeners alive; an odd one dies at the end
    // of its own loop pass.
    std::vector<Ref<Listener>> staying;
    for (int i = 0; i < 2000; ++i) {
        Ref<Listener> listener = makeRef<Listener>(i % 2 ? "gone" : "s", trace);
        // Every third registration is for any name and the rest are for "qv_sweep", so listeners
        // vanish from both groups.
        center->addObserver_selector_name_object(*listener, &Listener::ping, i % 3 ? "qv_sweep" : "", nullptr);
        if (i % 2 == 0)
            staying.push_back(listener);
    }
    EXPECT_EQ(center->observerCount(), staying.size());
    center->postNotificationName_object("qv_sweep", nullptr);
    EXPECT_EQ(trace.find("gone"), std::string::npos);
    // Each of the 1000 staying listeners writes the seven characters of "s:ping " once, so 7000
    // characters mean that none was skipped or called twice.
    EXPECT_EQ(trace.size(), staying.size() * std::string("s:ping ").size());
    for (const Ref<Listener>& listener : staying)
        center->removeObserver(*listener);
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST_F(Foundation_NotificationCenter, ObserverThatWentAwayIsDroppedNeverCalled)
{
    Ref<Listener> staying = makeRef<Listener>("staying", trace);
    Ref<Listener> leaving = makeRef<Listener>("leaving", trace);
    center->addObserver_selector_name_object(*leaving, &Listener::heard, "", nullptr);
    center->addObserver_selector_name_object(*staying, &Listener::heard, "", nullptr);
    EXPECT_EQ(leaving->retainCount(), 1u); // the centre does not own its observers
    EXPECT_EQ(center->observerCount(), 2u);

    leaving = nullptr; // gone without removing itself
    EXPECT_EQ(center->observerCount(), 1u);
    center->postNotificationName_object("qv_any", nullptr); // calling it would touch freed memory
    EXPECT_EQ(trace, "staying:qv_any ");
}

TEST_F(Foundation_NotificationCenter, RemovalByNameAndSenderTakesOnlyMatchingRegistrations)
{
    Ref<Listener> l = makeRef<Listener>("l", trace);
    Ref<Sender> s1 = makeRef<Sender>(), s2 = makeRef<Sender>();
    // One observer holds three separate registrations, which differ in name or sender and can be
    // removed one at a time.
    center->addObserver_selector_name_object(*l, &Listener::heard, "one", s1.get());
    center->addObserver_selector_name_object(*l, &Listener::heard, "one", s2.get());
    center->addObserver_selector_name_object(*l, &Listener::heard, "two", nullptr);

    center->removeObserver_name_object(*l, "one", s1.get());
    center->removeObserver_name_object(*l, "two", s1.get()); // registered for any sender: stays
    center->postNotificationName_object("one", s1);
    center->postNotificationName_object("one", s2);
    center->postNotificationName_object("two", s1);
    // The single "l:one" comes from the post by s2. The "two" registration is still there and
    // hears s1, because it accepts any sender.
    EXPECT_EQ(trace, "l:one l:two ");

    trace.clear();
    // Without a name or sender, removal takes all that is left of this observer's registrations.
    center->removeObserver(*l);
    center->postNotificationName_object("one", s2);
    center->postNotificationName_object("two", nullptr);
    EXPECT_EQ(trace, "");
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST_F(Foundation_NotificationCenter, RemovingManyRegistrationsLeavesOthersAndNamesReusable)
{
    // More registrations than an observer usually has, under names shared with another
    // observer and names of its own; then the names come back after their lists emptied.
    Ref<Listener> many = makeRef<Listener>("m", trace);
    Ref<Listener> other = makeRef<Listener>("o", trace);
    const char* const names[] = { "a", "b", "c", "d", "e", "f", "" };
    for (const char* name : names)
        center->addObserver_selector_name_object(*many, &Listener::heard, name, nullptr);
    center->addObserver_selector_name_object(*other, &Listener::heard, "c", nullptr);
    // Removing by name takes the registration made under "c" and leaves the any-name one alone.
    center->removeObserver_name_object(*many, "c", nullptr);
    center->postNotificationName_object("c", nullptr);
    EXPECT_EQ(trace, "m:c o:c "); // only the any-name registration of `many` is left for "c"

    trace.clear();
    center->removeObserver(*many);
    EXPECT_EQ(center->observerCount(), 1u);
    for (const char* name : { "a", "c", "f" })
        center->postNotificationName_object(name, nullptr);
    // Nothing is heard for "a" and "f", whose only listener is gone, while `other` keeps its place
    // under the shared name "c".
    EXPECT_EQ(trace, "o:c ");

    trace.clear();
    center->addObserver_selector_name_object(*many, &Listener::heard, "a", nullptr);
    center->addObserver_selector_name_object(*many, &Listener::heard, "", nullptr);
    center->postNotificationName_object("a", nullptr);
    center->removeObserver_name_object(*many, "a", nullptr);
    center->postNotificationName_object("a", nullptr);
    // The first post reaches both new registrations and the second only the any-name one, which
    // makes three calls.
    EXPECT_EQ(trace, "m:a m:a m:a ");
}

TEST_F(Foundation_NotificationCenter, SenderFilterDoesNotMatchANewObjectAtTheSameAddress)
{
    int heard = 0;
    Ref<Sender> first = makeRef<Sender>();
    center->addObserverForName_object_usingBlock("qv_test", first.get(), [&](Notification&) { ++heard; });
    // An allocator often hands a freed block to the next object of the same size. A filter that
    // compared bare addresses could then match one of the senders made below.
    first = nullptr;
    // Whatever lands at the old address is another sender.
    for (int i = 0; i < 8; ++i)
        center->postNotificationName_object("qv_test", makeRef<Sender>());
    EXPECT_EQ(heard, 0);
}

TEST_F(Foundation_NotificationCenter, RegistrationIsSafeWhileOtherThreadsPost)
{
    std::atomic<bool> stop { false };
    // Not compared with a number, since how many posts meet a registered block depends on timing.
    std::atomic<int> calls { 0 };
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            while (!stop)
                center->postNotificationName_object("qv_busy", nullptr);
        });
    }
    for (int i = 0; i < 200; ++i) {
        Ref<Listener> listener = makeRef<Listener>("x", trace);
        Ref<Object> token
            = center->addObserverForName_object_usingBlock("qv_busy", nullptr, [&](Notification&) { ++calls; });
        // The trace is a plain string without a lock, so this listener uses a name that no thread
        // posts; a ping from a poster would be a data race.
        center->addObserver_selector_name_object(*listener, &Listener::ping, "qv_none", nullptr);
        center->removeObserver(*token);
        if (i % 2)
            center->removeObserver(*listener); // the other half simply goes away
    }
    // The posters use this test's locals by reference and loop until they see this flag, so they
    // must be stopped and joined before those locals go.
    stop = true;
    for (auto& poster : posters)
        poster.join();
    // Half of the listeners were never removed explicitly; they no longer count because the
    // objects are gone.
    EXPECT_EQ(center->observerCount(), 0u);
    EXPECT_EQ(trace, ""); // "qv_none" was never posted
}

TEST(Foundation_NotificationCenterDefault, DefaultCenterIsSharedAndResettable)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(&center, &NotificationCenter::defaultCenter());
    int heard = 0;
    center.addObserverForName_object_usingBlock("qv_default", nullptr, [&](Notification&) { ++heard; });
    center.postNotificationName_object("qv_default", nullptr);
    // Drops the registrations but leaves the centre itself in place, so the earlier reference can
    // still be used. It also keeps the shared centre from later calling a block whose captured
    // local has gone.
    NotificationCenter::reset();
    center.postNotificationName_object("qv_default", nullptr);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}
