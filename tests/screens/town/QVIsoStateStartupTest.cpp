#include "../../game/model/saved/ModelTestFixture.h"

#include "screens/town/QVStartupPopupServices.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/states/QVIsoStateStartup.h"

#include "base/core/LSynchronizedDate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kHour = 3600;
constexpr double kDay = 24 * kHour;
// The fixed present in seconds; absences and message dates are offsets from it, so results do not
// depend on the real clock.
constexpr double kNow = 1800000000;

struct Sources final : QVStartupPopupServices {
    // The moment the player left, not a length of time, whatever the accessor's name suggests; 0
    // means no absence is known.
    double leftAt = 0;
    // Counts the requests to synchronize, so that a test can tell the changed time was also passed
    // on.
    int synchronized = 0;
    std::vector<QVEngagementOption> options;
    std::vector<QVDirectMessageInfo> messages;
    double inactiveTime() override { return leftAt; }
    void setInactiveTime(double seconds) override { leftAt = seconds; }
    void synchronize() override { ++synchronized; }
    std::vector<QVEngagementOption> engagementOptions() override { return options; }
    std::vector<QVDirectMessageInfo> directMessages() override { return messages; }
};

// Gives the same answer for whichever tutorial is asked about.
struct Tutorial final : QVTownTutorialServices {
    bool introDone = true;
    bool tutorialComplete(std::string_view) override { return introDone; }
};

class Town_StartupPopups : public ModelTestFixture {
protected:
    // The member initializers below run before this body, so both services exist when they are
    // registered.
    Town_StartupPopups()
    {
        LSynchronizedDate::sharedDate().synchronizeWithTimestamp(kNow);
        platform::Services::set<QVStartupPopupServices>(m_sources);
        platform::Services::set<QVTownTutorialServices>(m_tutorial);
    }
    // The synchronized date is shared, so the fixed time must not leak into later tests.
    ~Town_StartupPopups() override { LSynchronizedDate::sharedDate().reset(); }

    Ref<Sources> m_sources = makeRef<Sources>();
    Ref<Tutorial> m_tutorial = makeRef<Tutorial>();
};

} // namespace

TEST_F(Town_StartupPopups, TheLongestAbsenceOfferReachedIsChosenAndEachAbsencePaysOnce)
{
    // An option holds an identifier, the absence it needs and a buffer after that. A buffer of 0
    // sets no upper limit: a day and a quarter still earns the one-day offer.
    m_sources->options = { { "one_day", kDay, 0 }, { "three_days", 3 * kDay, 0 } };
    struct Case {
        const char* name;
        double away;
        const char* offer; // null: none
    };
    // An absence of 3.5 days reaches both thresholds and the longer one wins. The threshold itself
    // counts, so exactly one day is enough; one hour earns nothing but still resets the stored
    // time.
    const Case cases[] = {
        { "three and a half days", 3.5 * kDay, "three_days" },
        { "a day and a quarter", 1.25 * kDay, "one_day" },
        { "exactly one day", kDay, "one_day" },
        { "one hour", kHour, nullptr },
    };
    for (const Case& c : cases) {
        m_sources->leftAt = kNow - c.away;
        auto state = makeRef<QVIsoStateStartup>();
        std::optional<QVEngagementOption> offer = state->checkForReengagementReward();
        EXPECT_EQ(offer ? offer->identifier : std::string("none"), c.offer ? c.offer : "none") << c.name;
        EXPECT_DOUBLE_EQ(m_sources->leftAt, kNow) << c.name << ": the absence is reset when it was looked at";
        // The stored time now equals the present, which makes the absence 0 and short of every
        // threshold.
        EXPECT_FALSE(state->checkForReengagementReward()) << c.name << ": asked again, nothing is offered";
    }
}

TEST_F(Town_StartupPopups, AnOfferPastItsBufferIsWithdrawnButTheAbsenceIsStillReset)
{
    // With a buffer of one hour the offer stands from 24 to 25 hours of absence. 26 hours is too
    // late, while the 24.5 hours tried below falls inside.
    m_sources->options = { { "one_day", kDay, kHour } };
    m_sources->leftAt = kNow - (kDay + 2 * kHour);
    EXPECT_FALSE(makeRef<QVIsoStateStartup>()->checkForReengagementReward());
    EXPECT_DOUBLE_EQ(m_sources->leftAt, kNow);
    EXPECT_EQ(m_sources->synchronized, 1);

    m_sources->leftAt = kNow - (kDay + kHour / 2);
    std::optional<QVEngagementOption> inBuffer = makeRef<QVIsoStateStartup>()->checkForReengagementReward();
    ASSERT_TRUE(inBuffer);
    EXPECT_EQ(inBuffer->identifier, "one_day");
}

TEST_F(Town_StartupPopups, NothingIsOfferedOrResetBeforeTheIntroOrWithoutAKnownAbsence)
{
    m_sources->options = { { "one_day", kDay, 0 } };
    // This message is enabled and has no dates or expression, so the unfinished intro is the one
    // thing that can hold it back.
    m_sources->messages = { { "hello", true, std::nullopt, std::nullopt, "" } };
    m_tutorial->introDone = false;
    m_sources->leftAt = kNow - 2 * kDay;
    auto state = makeRef<QVIsoStateStartup>();
    EXPECT_FALSE(state->checkForReengagementReward());
    EXPECT_DOUBLE_EQ(m_sources->leftAt, kNow - 2 * kDay) << "the stored time is left as it was";
    EXPECT_FALSE(state->getVisibleDirectMessageDef());

    m_tutorial->introDone = true;
    // Taken as a real moment, 0 would give an absence as long as the clock's whole value and pay
    // the offer, so it has to be treated as unknown.
    m_sources->leftAt = 0;
    EXPECT_FALSE(state->checkForReengagementReward());
    EXPECT_DOUBLE_EQ(m_sources->leftAt, 0) << "no absence known: nothing written";
}

TEST_F(Town_StartupPopups, ADirectMessageShowsOnlyWhileEnabledStartedUnexpiredAndVisible)
{
    using platform::Date;
    // Expressions read the player's own properties.
    loadStandardDefinitions();
    QVSaveGame::setLocalSaveGame(QVSaveGame::createDefaultSaveGameForPlayer(1));
    struct Case {
        const char* name;
        QVDirectMessageInfo message;
        bool shown;
    };
    // The start is inclusive and the expiry exclusive: a message starting at this very second
    // shows, one expiring at it does not. An empty expression hides nothing, but one that fails to
    // parse hides the message.
    const Case cases[] = {
        { "open-ended", { "m", true, std::nullopt, std::nullopt, "" }, true },
        { "disabled", { "m", false, std::nullopt, std::nullopt, "" }, false },
        { "starting now", { "m", true, Date { kNow }, std::nullopt, "" }, true },
        { "starting later", { "m", true, Date { kNow + 1 }, std::nullopt, "" }, false },
        { "expiring later", { "m", true, Date { kNow - kDay }, Date { kNow + 1 }, "" }, true },
        { "expiring exactly now", { "m", true, std::nullopt, Date { kNow }, "" }, false },
        { "expired", { "m", true, std::nullopt, Date { kNow - 1 }, "" }, false },
        { "visible by its expression", { "m", true, std::nullopt, std::nullopt, "1 == 1" }, true },
        { "hidden by its expression", { "m", true, std::nullopt, std::nullopt, "1 == 2" }, false },
        { "visible by the player's level", { "m", true, std::nullopt, std::nullopt, "level >= 0" }, true },
        { "hidden by the player's level", { "m", true, std::nullopt, std::nullopt, "level >= 99" }, false },
        { "an expression that does not parse", { "m", true, std::nullopt, std::nullopt, "level >=" }, false },
    };
    for (const Case& c : cases) {
        m_sources->messages = { c.message };
        EXPECT_EQ(bool(makeRef<QVIsoStateStartup>()->getVisibleDirectMessageDef()), c.shown) << c.name;
    }
    // The expired message comes first in the list, so the search has to pass over it rather than
    // stop there.
    m_sources->messages
        = { { "old", true, std::nullopt, Date { kNow - 1 }, "" }, { "new", true, std::nullopt, std::nullopt, "" } };
    std::optional<QVDirectMessageInfo> first = makeRef<QVIsoStateStartup>()->getVisibleDirectMessageDef();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->identifier, "new") << "the first message that qualifies";
}
