#pragma once

// The game's small utility operations: the current language, pronouns for templated
// texts, number and duration texts, a coordinate from a dictionary, a time-based
// identifier and system feature checks. Texts come from the string table through the
// registered QVGameUtilitiesProvider. Main thread only.

#include "base/core/QVGameUtilitiesProvider.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A geographic coordinate in degrees.
struct QVLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
};

class QVGameUtilities {
public:
    // Languages: "EN", "FR", "DE", "ZH-HANS", "IT", "ES", in this order.
    static std::vector<std::string> allSupportedLanguages();
    // The device's first preferred language in upper case when it is one of the six
    // exactly, else "EN"; fixed at first use. The debug override wins when the game runs
    // against the QA server.
    static std::string language();
    static std::optional<std::string> debugLanguageOverride();
    static void setDebugLanguageOverride(std::optional<std::string> languageCode);
    // Whether the game's decorative fonts can show the current language.
    static bool languageIsFontFriendly();

    // Pronouns: `type` is "objective", "possessive" or "nominative".
    static std::string genderPronoun_type(bool male, std::string_view type);
    // {"gender_pronoun_objective", "gender_pronoun_possessive", "gender_pronoun_nominative"}.
    static platform::Value allGenderPronouns(bool male);

    // Numbers and durations
    // The decimal style of the current locale (platform::Locale): grouping separators, up
    // to three fraction digits.
    static std::string formattedStringForNumber(const platform::Value& number);
    // The localized duration: "time.<unit>.<short|long>.<singular|plural>" with "{amount}".
    static std::string formattedTimeDisplayForTime_doShort(double seconds, bool doShort);
    static std::string shortFormattedTimeDisplayForTime(double seconds);
    // Above 60 seconds a count-down ("%d:%02d:%02d", or "%02d:%02d" under an hour);
    // otherwise the long duration text.
    static std::string formattedStringForTimeInterval(double seconds);

    // Seconds since 1 January 2001 times 10,000, cut to an integer.
    static int64_t generateTimeBasedUID();
    // "latitude" and "longitude", each read as a 32-bit float.
    static QVLocationCoordinate2D locationForDict(const platform::Value& dictionary);

    // System features
    static bool isIOS5OrLater();
    static bool osSupportsTwitter();
    static bool osSupportsICloud();

    // The string table, language definitions and server environment: the provider registered
    // with platform::Services, else its neutral instance.
    static Ref<QVGameUtilitiesProvider> provider();
    // Forgets the cached language, the override and the number formatter (the provider
    // stays), so the next use reads the device settings again.
    static void reset();

    // The device's preferred languages ("en", "en-GB", "zh-Hans", ...): $LANGUAGE, else
    // the language of the locale ($LC_ALL, $LC_MESSAGES or $LANG), else "en".
    static std::vector<std::string> devicePreferredLanguages();
    // Numeric comparison of dotted version texts ("10.2" > "5.0"): <0, 0 or >0.
    static int compareVersions(std::string_view version, std::string_view other);
};
