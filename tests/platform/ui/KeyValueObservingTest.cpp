/*
 * Exercises observation of an object's values by key: what an observer hears when a setter
 * brackets its store with announcements, what setting by name adds, and when an observation ends.
 * A listener turns each notification into one line of text, and the cases compare those lines.
 * Observations live in static state behind KeyValueObserving, so the fixture resets it after a
 * case.
 */
#include "platform/ui/KeyValueObserving.h"

#include "platform/foundation/Class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

// A cell view's colours as a class declares them, with setters that tell their observers.
class KVOTestSwatch : public Object {
    QV_DECLARE_CLASS(KVOTestSwatch)
public:
    int32_t shade() const { return m_shade; }
    void setShade(int32_t shade)
    {
        // The first call has to come while the getter still returns the old value, and the second
        // after the store; otherwise an observer could not be told "1 -> 7".
        KeyValueObserving::willChangeValueForKey(*this, "shade");
        m_shade = shade;
        KeyValueObserving::didChangeValueForKey(*this, "shade");
    }
    std::string name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); } // tells only when set by name

private:
    int32_t m_shade = 1;
    std::string m_name;
};

QV_DEFINE_CLASS(KVOTestSwatch, platform::Object, builder)
{
    builder.property("shade", &KVOTestSwatch::shade, &KVOTestSwatch::setShade);
    builder.property("name", &KVOTestSwatch::name, &KVOTestSwatch::setName);
}

namespace {

class Listener : public Object, public KeyValueObserver {
public:
    void observeValueForKeyPath_ofObject_change_context(
        const std::string& keyPath, Object&, const KeyValueChange& change, void* context) override
    {
        // The context pointer is reduced to a trailing " +" when it is not null, so shade going
        // from 1 to 7 with a context reads "shade 1 -> 7 +".
        heard.push_back(keyPath + " " + change.oldValue.description() + " -> " + change.newValue.description()
            + (context ? " +" : ""));
    }
    std::vector<std::string> heard;
};

class KeyValueObservingTest : public testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the reset happens while the fixture
    // still exists.
    void TearDown() override { KeyValueObserving::reset(); }
    Ref<KVOTestSwatch> swatch = makeRef<KVOTestSwatch>();
    Ref<Listener> listener = makeRef<Listener>();
};

TEST_F(KeyValueObservingTest, ObserversHearChangesWithTheValuesTheyAskFor)
{
    int tag = 0;
    KeyValueObserving::addObserver_forKeyPath_options_context(*swatch, *listener, "shade",
        KeyValueObservingOptionOld | KeyValueObservingOptionNew | KeyValueObservingOptionInitial, &tag);
    KeyValueObserving::addObserver_forKeyPath_options_context(*swatch, *listener, "name", 0, nullptr);
    swatch->setShade(7);
    swatch->setName("quiet"); // a setter that does not tell
    EXPECT_TRUE(KeyValueObserving::setValue_forKey(*swatch, Value("loud"), "name"));
    EXPECT_FALSE(KeyValueObserving::setValue_forKey(*swatch, Value(1), "colour"));
    // One call comes from the initial option during the add, one from setShade(7) and one from
    // setting "loud" by name; the direct setName and the refused "colour" add none.
    ASSERT_EQ(listener->heard.size(), 3u);
    EXPECT_EQ(listener->heard[0].substr(0, 5), "shade");
    EXPECT_NE(listener->heard[0].find("-> 1 +"), std::string::npos) << listener->heard[0] << ": the initial value";
    EXPECT_EQ(listener->heard[1], "shade 1 -> 7 +");
    EXPECT_EQ(listener->heard[2].substr(0, 4), "name");

    KeyValueObserving::removeObserver_forKeyPath(*swatch, *listener, "shade");
    swatch->setShade(8);
    EXPECT_EQ(listener->heard.size(), 3u);
    KeyValueObserving::removeObserver_forKeyPath(*swatch, *listener, "shade"); // not added: a logged no-op
    // Two observations were added and one removed, so "name" is left; the repeated removal must
    // not lower the count again.
    EXPECT_EQ(KeyValueObserving::observationCount(*swatch), 1u);
}

TEST_F(KeyValueObservingTest, EitherSideGoingAwayEndsTheObservation)
{
    KeyValueObserving::addObserver_forKeyPath_options_context(*swatch, *listener, "shade", 0, nullptr);
    // The single count is the fixture's own reference, so clearing it below destroys the listener.
    EXPECT_EQ(listener->retainCount(), 1u) << "the observed object does not keep its observer";
    listener = nullptr;
    swatch->setShade(3); // nobody left to hear it
    EXPECT_EQ(KeyValueObserving::observationCount(*swatch), 0u);

    auto other = makeRef<Listener>();
    KeyValueObserving::addObserver_forKeyPath_options_context(*swatch, *other, "shade", 0, nullptr);
    swatch = nullptr;
    // An observation left behind under a reused address would let the other listener hear this new
    // swatch change.
    auto next = makeRef<KVOTestSwatch>(); // may take the old one's address
    next->setShade(5);
    EXPECT_TRUE(other->heard.empty());
}

// An object whose class declares no properties (objectClass() is null) still announces its changes.
class KVOTestPlainCounter : public Object {
public:
    void bump()
    {
        KeyValueObserving::willChangeValueForKey(*this, "count");
        ++m_count;
        KeyValueObserving::didChangeValueForKey(*this, "count");
    }

private:
    int m_count = 0;
};

TEST_F(KeyValueObservingTest, AnObjectWithoutPropertiesAnnouncesChangesWithoutValues)
{
    auto counter = makeRef<KVOTestPlainCounter>();
    ASSERT_EQ(counter->objectClass(), nullptr);
    KeyValueObserving::addObserver_forKeyPath_options_context(*counter, *listener, "count",
        KeyValueObservingOptionOld | KeyValueObservingOptionNew | KeyValueObservingOptionInitial, nullptr);
    counter->bump();
    // The initial option and bump() bring one call apiece. Both values in the second are null
    // because there is no declared property through which to read the count.
    ASSERT_EQ(listener->heard.size(), 2u);
    EXPECT_EQ(listener->heard[1], "count " + Value().description() + " -> " + Value().description());
    EXPECT_TRUE(KeyValueObserving::valueForKey(*counter, "count").isNull());
    EXPECT_FALSE(KeyValueObserving::setValue_forKey(*counter, Value(2), "count"));
}

} // namespace
