// The server-defined direct message: its dates and the window they make, its colours
// with and without their keys, and its texts and placement values.

#include "DefinitionsFixture.h"

#include "game/model/definitions/LDirectMessageDef.h"
#include "game/model/definitions/LStringTable.h"

#include <optional>

using Definitions_DirectMessage = DefinitionsFixture;

namespace {

// Wraps the given JSON members in a one-record array, loads it and looks the record up again by
// its identifier. The members come without a leading comma, and an empty string adds nothing.
// Every call uses the identifier "dm_test", so a test that loads several messages counts on the
// lookup giving the latest one.
Ref<LDirectMessageDef> loadMessage(const std::string& fields)
{
    platform::Expected<platform::Value> records
        = platform::parseJSON(R"([{"def_type": "LDirectMessageDef", "def_identifier": "dm_test")"
            + (fields.empty() ? "" : ", " + fields) + "}]");
    EXPECT_TRUE(records.hasValue()) << fields;
    LGameDefinition::loadDefinitions(*records);
    return LDirectMessageDef::definition("dm_test");
}

// Midnight at the start of the day, in seconds since 1970; the cases below add zone offsets or
// parts of a day to it.
constexpr double kFirstOfMarch2026 = 1772323200; // 03-01-2026 00:00 UTC

} // namespace

TEST_F(Definitions_DirectMessage, DatesAreMonthDayYearInANamedZoneAndAnythingElseIsNoDate)
{
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    for (const Case& row : {
             // The zone decides which instant midnight is: PST is eight hours behind UTC, so its
             // midnight falls 28800 seconds later, and EDT, four hours behind, 14400 later. The
             // cases without a date cover month 13, February 30, a missing zone, the year put
             // first, trailing text and empty text.
             Case { "03-01-2026 UTC", kFirstOfMarch2026 },
             Case { "03-01-2026 GMT", kFirstOfMarch2026 },
             Case { "03-01-2026 PST", kFirstOfMarch2026 + 8 * 3600 },
             Case { "03-01-2026 EDT", kFirstOfMarch2026 + 4 * 3600 },
             Case { "13-01-2026 UTC", std::nullopt },
             Case { "02-30-2026 UTC", std::nullopt },
             Case { "03-01-2026", std::nullopt },
             Case { "2026-03-01 UTC", std::nullopt },
             Case { "03-01-2026 UTC and more", std::nullopt },
             Case { "", std::nullopt },
         }) {
        std::optional<platform::Date> date = LDirectMessageDef::getDMDateForString(row.text);
        // Stops the test on a mismatch, so a parsed date below also has expected seconds to read.
        ASSERT_EQ(date.has_value(), row.seconds.has_value()) << row.text;
        if (date)
            EXPECT_EQ(date->secondsSince1970, *row.seconds) << row.text;
    }
}

TEST_F(Definitions_DirectMessage, AMessageShowsFromItsStartAndNoLongerAtItsExpiration)
{
    Ref<LDirectMessageDef> message
        = loadMessage(R"("enabled": true, "start_date": "03-01-2026 UTC", "expiration_date": "03-02-2026 UTC")");
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isWithinWindowAt(kFirstOfMarch2026 - 1));
    EXPECT_TRUE(message->isWithinWindowAt(kFirstOfMarch2026)) << "a start equal to now";
    // The two dates lie 86400 seconds apart, so this is the last whole second inside the window.
    EXPECT_TRUE(message->isWithinWindowAt(kFirstOfMarch2026 + 86399));
    EXPECT_FALSE(message->isWithinWindowAt(kFirstOfMarch2026 + 86400)) << "an expiration equal to now";

    // No dates (or dates that do not parse): no limits; not enabled: never.
    Ref<LDirectMessageDef> open = loadMessage(R"("enabled": true, "start_date": "soon")");
    EXPECT_FALSE(open->startDate());
    EXPECT_TRUE(open->isWithinWindowAt(0));
    // Ten seconds past the start the date would let it show, so only the missing "enabled" can
    // hide it.
    EXPECT_FALSE(loadMessage(R"("start_date": "03-01-2026 UTC")")->isWithinWindowAt(kFirstOfMarch2026 + 10));
}

TEST_F(Definitions_DirectMessage, ColoursReadPackedValuesAndMissingOnesAreTransparentBlackOrNone)
{
    // Colours are packed as red, green, blue and alpha from the highest byte down: 4278190335 is
    // 0xFF0000FF, opaque red; 154489855 is 0x093553FF, giving 9, 53, 83 and full alpha; 16711935
    // is 0x00FF00FF, opaque green. The countdown's colour sits in its own nested object.
    Ref<LDirectMessageDef> message = loadMessage(
        R"("title_font_color": 4278190335, "button_color": 154489855, "countdown_timer": {"font_color": 16711935})");
    EXPECT_EQ(message->titleFontColor(), (platform::Color { 1, 0, 0, 1 }));
    EXPECT_EQ(message->titleFontOutlineColor(), (platform::Color { 0, 0, 0, 0 })) << "missing: transparent black";
    EXPECT_EQ(message->countdownFontColor(), (platform::Color { 0, 1, 0, 1 }));
    ASSERT_TRUE(message->buttonColor());
    EXPECT_FLOAT_EQ(message->buttonColor()->red, 9 / 255.0f);
    EXPECT_FLOAT_EQ(message->buttonColor()->green, 53 / 255.0f);
    EXPECT_FLOAT_EQ(message->buttonColor()->blue, 83 / 255.0f);
    // Unlike the title outline, these colours are optional, so a caller can tell a missing key
    // from a transparent colour.
    EXPECT_FALSE(message->messageTextColor()) << "the screen keeps its white";
    EXPECT_FALSE(message->buttonBorderColor());
    EXPECT_FALSE(message->buttonTextColor());
    EXPECT_FALSE(message->colorForKey("no_such_key"));
}

TEST_F(Definitions_DirectMessage, TextsComeFromTheStringTableAndPlacementFromTheRecord)
{
    // Texts are keyed by record type, identifier and field, so they match only the "dm_test"
    // record that loadMessage makes.
    LStringTable::setSharedStrings(LStringTable::initWithStrings(json(R"({
        "LDirectMessageDef.dm_test.title": "Hello", "LDirectMessageDef.dm_test.description": "Come back",
        "LDirectMessageDef.dm_test.action_button_text": "Go"})")));
    Ref<LDirectMessageDef> message = loadMessage(R"("action": "qv.open.url", "action_parameter": "https://example.org/",
        "button_width": 160, "description_center_x": 240, "hide_close_button": true,
        "countdown_timer": {"timer_type": 1, "promo_id": "spring_sale", "promo_type": "promotion", "font_size": 14})");
    EXPECT_EQ(message->title(), "Hello");
    EXPECT_EQ(message->text(), "Come back");
    EXPECT_EQ(message->actionButtonText(), "Go");
    EXPECT_EQ(message->actionIdentifier(), "qv.open.url");
    EXPECT_EQ(message->actionParameter(), "https://example.org/");
    EXPECT_EQ(message->buttonWidth(), 160u);
    // The record leaves out "button_height", and a missing size reads as zero.
    EXPECT_EQ(message->buttonHeight(), 0u);
    EXPECT_EQ(message->messageCenterX(), 240u);
    EXPECT_TRUE(message->hideCloseButton());
    EXPECT_EQ(message->countdownType(), LDirectMessageDef::CountdownStoreElement);
    EXPECT_EQ(message->countdownPromoId(), "spring_sale");
    EXPECT_EQ(message->countdownPromoType(), "promotion");
    EXPECT_EQ(message->countdownFontSize(), 14);

    struct Case {
        const char* style;
        int32_t expected;
    };
    // Only "left" and "right" have values of their own; an unrecognised or empty style falls back
    // to 0.
    for (const Case& row : { Case { "left", 1 }, Case { "right", 2 }, Case { "centre", 0 }, Case { "", 0 } }) {
        Ref<LDirectMessageDef> styled = loadMessage(std::string(R"("text_position_style": ")") + row.style + "\"");
        EXPECT_EQ(styled->textPositionStyle(), row.expected) << row.style;
    }
}
