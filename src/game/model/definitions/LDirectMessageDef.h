#pragma once

// A message from the game's team, defined by the server ("LDirectMessageDef"): when it
// may show (enabled, a start and an expiration date, a visibility expression over the
// local player), its texts and look, its action (a store category or a URL) and an
// optional countdown to the end of a store element. Every value is read from the
// record on each use, except the six colours marked kept, made on first use.
//
// Colours are packed 0xRRGGBBAA integers; the title and countdown colours read a
// missing key as 0 (transparent black), the others are none without their key. Dates
// are texts "MM-dd-yyyy zzz" ("03-01-2026 PST"); one that does not parse counts as none.

#include "game/model/definitions/LGameDefinition.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class LDirectMessageDef : public LGameDefinition {
    QV_DECLARE_DEFINITION(LDirectMessageDef, "LDirectMessageDef")
public:
    enum TextPositionStyle : int32_t { TextPositionDefault = 0, TextPositionLeft = 1, TextPositionRight = 2 };
    enum CountdownType : int32_t { CountdownNone = 0, CountdownStoreElement = 1 };

    // The date of a "MM-dd-yyyy zzz" text, by one formatter kept for the run; none
    // when the text does not parse.
    static std::optional<platform::Date> getDMDateForString(std::string_view text);
    // The colour of a packed key; none when the record lacks it.
    std::optional<platform::Color> colorForKey(std::string_view key) const;

    // When it shows
    bool enabled() const;
    std::optional<platform::Date> startDate() const;
    std::optional<platform::Date> expirationDate() const;
    std::string visibilityExpression() const;
    // Enabled, started (a start equal to now counts) and not expired (an expiration
    // equal to now counts as expired), at that time.
    bool isWithinWindowAt(double secondsSince1970) const;

    // Content frame
    std::string title() const;
    uint32_t titleFontSize() const;
    platform::Color titleFontColor() const;
    platform::Color titleFontOutlineColor() const;
    std::string fullSizeBGImageName() const;
    // Description label
    std::string text() const;
    std::optional<platform::Color> messageTextColor() const;
    uint32_t messageTextFontSize() const;
    uint32_t messageWidth() const;
    uint32_t messageCenterX() const;
    uint32_t messageCenterY() const;
    // Action button
    std::string actionButtonText() const;
    std::string actionIdentifier() const;
    std::string actionParameter() const;
    uint32_t buttonWidth() const;
    uint32_t buttonHeight() const;
    uint32_t buttonCenterX() const;
    uint32_t buttonCenterY() const;
    std::optional<platform::Color> buttonColor() const;
    std::optional<platform::Color> buttonBorderColor() const;
    std::optional<platform::Color> buttonTextColor() const;
    uint32_t buttonTextFontSize() const;
    // Close button
    bool hideCloseButton() const;
    uint32_t closeCenterX() const;
    uint32_t closeCenterY() const;
    int32_t textPositionStyle() const;
    // Countdown ("countdown_timer")
    int32_t countdownType() const;
    std::string countdownPromoId() const;
    std::string countdownPromoType() const;
    int32_t countdownCenterX() const;
    int32_t countdownCenterY() const;
    platform::Color countdownFontColor() const;
    int32_t countdownFontSize() const;
    // Offered by the record, shown by no screen
    std::string saleInfoText() const;
    std::string bgImageName() const;
    std::string buildingSkinDefId() const;

private:
    const platform::Value& countdown(std::string_view key) const;
    platform::Color keptColor(std::optional<platform::Color>& kept, std::string_view key) const;
    std::optional<platform::Color> keptOptionalColor(
        std::optional<std::optional<platform::Color>>& kept, std::string_view key) const;

    mutable std::optional<platform::Color> m_titleFontColor;
    mutable std::optional<platform::Color> m_titleFontOutlineColor;
    mutable std::optional<std::optional<platform::Color>> m_messageTextColor;
    mutable std::optional<std::optional<platform::Color>> m_buttonColor;
    mutable std::optional<std::optional<platform::Color>> m_buttonBorderColor;
    mutable std::optional<std::optional<platform::Color>> m_buttonTextColor;
};
