/*
 * Turns the record kept by the base class into typed values. Plain getters look their key up on
 * each call, while the texts a player reads go through the string table and only use the record's
 * type and identifier. Colours take one of two paths: a missing key becomes the colour of value 0,
 * or stays none. The countdown getters share one helper that reads a nested table, and the show
 * window combines the enabled flag with the two parsed dates.
 */
#include "game/model/definitions/LDirectMessageDef.h"

#include "base/core/UIColorHelpers.h"
#include "platform/foundation/DateFormatter.h"

QV_DEFINE_DEFINITION(LDirectMessageDef, LGameDefinition)

namespace {

// Keeps the low 32 bits of the number. Reading it as unsigned matters because a packed colour such
// as 0xFF0000FF is larger than a signed 32-bit integer can hold.
uint32_t packedValue(const platform::Value& value)
{
    return uint32_t(value.unsignedLongLongValue());
}

} // namespace

std::optional<platform::Date> LDirectMessageDef::getDMDateForString(std::string_view text)
{
    // A record without a date ends here, before the formatter is built or asked.
    if (text.empty())
        return std::nullopt;
    // One formatter for the run, in the locale the records are written in.
    static const Ref<platform::DateFormatter> formatter
        = makeRef<platform::DateFormatter>("MM-dd-yyyy zzz", "en_US", "UTC");
    return formatter->dateFromString(text);
}

std::optional<platform::Color> LDirectMessageDef::colorForKey(std::string_view key) const
{
    // The null test has to come before the conversion: once converted, a missing key could not be
    // told from a stored 0.
    const platform::Value& value = property(key);
    if (value.isNull())
        return std::nullopt;
    return UIColor::colorFromUInt(packedValue(value));
}

// The first call fixes the colour for the life of the object, so the record must be in place
// before anyone asks for it.
platform::Color LDirectMessageDef::keptColor(std::optional<platform::Color>& kept, std::string_view key) const
{
    if (!kept)
        kept = UIColor::colorFromUInt(packedValue(property(key)));
    return *kept;
}

// The outer optional says whether the key was looked up, the inner one whether the record had a
// colour. Storing an empty inner value still fills the outer one, so a missing key is also looked
// up just once.
std::optional<platform::Color> LDirectMessageDef::keptOptionalColor(
    std::optional<std::optional<platform::Color>>& kept, std::string_view key) const
{
    if (!kept)
        kept = colorForKey(key);
    return *kept;
}

// Two lookups: the nested table in the record, then the key inside it. The result is a reference,
// which the callers convert at once.
const platform::Value& LDirectMessageDef::countdown(std::string_view key) const
{
    return property("countdown_timer").get(key);
}

bool LDirectMessageDef::enabled() const
{
    return property("enabled").boolValue();
}

std::optional<platform::Date> LDirectMessageDef::startDate() const
{
    return getDMDateForString(property("start_date").stringValue());
}

std::optional<platform::Date> LDirectMessageDef::expirationDate() const
{
    return getDMDateForString(property("expiration_date").stringValue());
}

std::string LDirectMessageDef::visibilityExpression() const
{
    return property("visibility_expression").stringValue();
}

// With a start of 1000 and an expiration of 2000, an enabled message passes from 1000 up to but
// not including 2000. The visibility expression is not evaluated here, so a caller has to check it
// separately.
bool LDirectMessageDef::isWithinWindowAt(double now) const
{
    if (!enabled())
        return false;
    std::optional<platform::Date> start = startDate();
    // A start date that is missing or does not parse holds nothing back.
    if (start && start->secondsSince1970 > now)
        return false;
    std::optional<platform::Date> end = expirationDate();
    // Without an expiration date the message stays open-ended; with neither date, the enabled flag
    // alone decides.
    return !end || end->secondsSince1970 > now;
}

std::string LDirectMessageDef::title() const
{
    return localizedStringWithKey("title");
}

uint32_t LDirectMessageDef::titleFontSize() const
{
    return property("title_font_size").unsignedIntValue();
}

platform::Color LDirectMessageDef::titleFontColor() const
{
    return keptColor(m_titleFontColor, "title_font_color");
}

platform::Color LDirectMessageDef::titleFontOutlineColor() const
{
    return keptColor(m_titleFontOutlineColor, "title_font_outline_color");
}

std::string LDirectMessageDef::fullSizeBGImageName() const
{
    return property("background_image_name").stringValue();
}

std::string LDirectMessageDef::text() const
{
    // The field is called "description", but the base class's description() is something else: the
    // type and identifier label used in logs.
    return localizedStringWithKey("description");
}

std::optional<platform::Color> LDirectMessageDef::messageTextColor() const
{
    return keptOptionalColor(m_messageTextColor, "description_font_color");
}

uint32_t LDirectMessageDef::messageTextFontSize() const
{
    return property("description_font_size").unsignedIntValue();
}

uint32_t LDirectMessageDef::messageWidth() const
{
    return property("description_width").unsignedIntValue();
}

uint32_t LDirectMessageDef::messageCenterX() const
{
    return property("description_center_x").unsignedIntValue();
}

uint32_t LDirectMessageDef::messageCenterY() const
{
    return property("description_center_y").unsignedIntValue();
}

std::string LDirectMessageDef::actionButtonText() const
{
    return localizedStringWithKey("action_button_text");
}

std::string LDirectMessageDef::actionIdentifier() const
{
    return property("action").stringValue();
}

std::string LDirectMessageDef::actionParameter() const
{
    return property("action_parameter").stringValue();
}

uint32_t LDirectMessageDef::buttonWidth() const
{
    return property("button_width").unsignedIntValue();
}

uint32_t LDirectMessageDef::buttonHeight() const
{
    return property("button_height").unsignedIntValue();
}

uint32_t LDirectMessageDef::buttonCenterX() const
{
    return property("button_center_x").unsignedIntValue();
}

uint32_t LDirectMessageDef::buttonCenterY() const
{
    return property("button_center_y").unsignedIntValue();
}

std::optional<platform::Color> LDirectMessageDef::buttonColor() const
{
    return keptOptionalColor(m_buttonColor, "button_color");
}

std::optional<platform::Color> LDirectMessageDef::buttonBorderColor() const
{
    return keptOptionalColor(m_buttonBorderColor, "button_border_color");
}

std::optional<platform::Color> LDirectMessageDef::buttonTextColor() const
{
    return keptOptionalColor(m_buttonTextColor, "button_text_color");
}

uint32_t LDirectMessageDef::buttonTextFontSize() const
{
    return property("button_text_size").unsignedIntValue();
}

bool LDirectMessageDef::hideCloseButton() const
{
    return property("hide_close_button").boolValue();
}

uint32_t LDirectMessageDef::closeCenterX() const
{
    return property("close_center_x").unsignedIntValue();
}

uint32_t LDirectMessageDef::closeCenterY() const
{
    return property("close_center_y").unsignedIntValue();
}

int32_t LDirectMessageDef::textPositionStyle() const
{
    // The comparison is exact, so "Left", an unknown word or a missing key all give the default
    // style.
    const std::string& style = property("text_position_style").stringValue();
    if (style == "left")
        return TextPositionLeft;
    if (style == "right")
        return TextPositionRight;
    return TextPositionDefault;
}

int32_t LDirectMessageDef::countdownType() const
{
    // The number is passed on as it stands, without a check against CountdownType, so callers must
    // expect other values too.
    return countdown("timer_type").intValue();
}

std::string LDirectMessageDef::countdownPromoId() const
{
    return countdown("promo_id").stringValue();
}

std::string LDirectMessageDef::countdownPromoType() const
{
    return countdown("promo_type").stringValue();
}

int32_t LDirectMessageDef::countdownCenterX() const
{
    // The countdown's centre is read as signed, unlike the unsigned centres of the message and the
    // buttons.
    return countdown("center_x").intValue();
}

int32_t LDirectMessageDef::countdownCenterY() const
{
    return countdown("center_y").intValue();
}

platform::Color LDirectMessageDef::countdownFontColor() const
{
    // Converted again on each call, with no kept copy; it skips the null test, so a missing key
    // goes through as 0.
    return UIColor::colorFromUInt(packedValue(countdown("font_color")));
}

int32_t LDirectMessageDef::countdownFontSize() const
{
    return countdown("font_size").intValue();
}

std::string LDirectMessageDef::saleInfoText() const
{
    return localizedStringWithKey("sale_info");
}

std::string LDirectMessageDef::bgImageName() const
{
    // Uses its own key, "image", separate from the "background_image_name" of the full-size
    // background.
    return property("image").stringValue();
}

std::string LDirectMessageDef::buildingSkinDefId() const
{
    return property("building_skin_id").stringValue();
}
