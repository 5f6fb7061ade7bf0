/*
 * Chooses the game's language from the device's settings, builds string-table keys for pronouns
 * and durations, formats numbers and compares version texts. Texts are fetched through provider(),
 * which is asked again on each call. The chosen language and the decimal formatter are made at
 * first use, shared under one lock and kept until reset(). The debug override has a lock of its
 * own and is consulted ahead of the cached language.
 */
#include "base/core/QVGameUtilities.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <sys/utsname.h>

namespace {

// Entries must be upper case: language() upper-cases the device's preference and looks for an
// exact match.
constexpr const char* kSupportedLanguages[] = { "EN", "FR", "DE", "ZH-HANS", "IT", "ES" };

// `lock` guards both cached values; an empty optional or null reference means not made yet.
struct UtilitiesState {
    std::mutex lock;
    std::optional<std::string> language;
    Ref<platform::NumberFormatter> numberFormatter;
};

UtilitiesState& state()
{
    static platform::SharedSlot<UtilitiesState> shared;
    return shared.value();
}

// The developer's language lasts for the process: the game reset that loads its strings
// must not forget it.
struct LanguageOverride {
    std::mutex lock;
    std::optional<std::string> code;
};

LanguageOverride& languageOverride()
{
    static platform::SharedSlot<LanguageOverride> shared(platform::SharedSlotScope::Process);
    return shared.value();
}

std::string lowercase(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 0x7F can be as plain char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string uppercase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "fr_CA.UTF-8@euro" -> "fr_CA"; empty for the C and POSIX locales.
std::string stripLocale(std::string_view name)
{
    // With neither mark present find_first_of gives npos, and substr then keeps the whole name.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        return {};
    return std::string(name);
}

// Chinese is named by script in the language list; POSIX names it by territory.
std::string chineseByScript(const std::string& territoryOrScript)
{
    std::string lower = lowercase(territoryOrScript);
    // Taiwan, Hong Kong and Macau write traditional Chinese; anything else, an empty text
    // included, counts as simplified.
    if (lower == "hant" || lower == "tw" || lower == "hk" || lower == "mo")
        return "zh-Hant";
    return "zh-Hans";
}

// A language-list entry ("en_GB" -> "en-GB", "zh_CN" -> "zh-Hans").
std::string languageListEntry(std::string_view entry)
{
    std::string name = stripLocale(entry);
    std::replace(name.begin(), name.end(), '_', '-');
    size_t dash = name.find('-');
    // "zh_TW" has become "zh-TW" here, so "TW" is passed on and gives "zh-Hant". A bare "zh" has
    // nothing to judge by and stays as it is.
    if (lowercase(name.substr(0, dash)) == "zh" && dash != std::string::npos)
        return chineseByScript(name.substr(dash + 1));
    return name;
}

// The decimal style as the platform's number formatter shows it, up to three fraction digits.
Ref<platform::NumberFormatter> makeDecimalFormatter()
{
    platform::NumberFormatter::Options options;
    options.style = platform::NumberFormatter::Style::Decimal;
    options.maximumFractionDigits = 3;
    return makeRef<platform::NumberFormatter>(options);
}

std::string formatDecimal(const platform::Value& number, const platform::NumberFormatter& formatter)
{
    // Unsigned values have their own path because those above the signed 64-bit maximum would not
    // survive longLongValue().
    switch (number.type()) {
    case platform::Value::Type::UInt:
        return formatter.stringFromUnsignedInteger(number.unsignedLongLongValue());
    case platform::Value::Type::Double:
        return formatter.stringFromDouble(number.doubleValue());
    default:
        return formatter.stringFromInteger(number.longLongValue());
    }
}

int clampedInt(double value)
{
    // NaN must be caught first: clamp would let it through, and casting it to int is undefined.
    // Infinities and oversized values end at the int limits.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(
        std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

// ---- languages ------------------------------------------------------------------------------

std::vector<std::string> QVGameUtilities::allSupportedLanguages()
{
    return { std::begin(kSupportedLanguages), std::end(kSupportedLanguages) };
}

std::vector<std::string> QVGameUtilities::devicePreferredLanguages()
{
    std::vector<std::string> languages;
    const std::string list = platform::Settings::string("LANGUAGE");
    size_t start = 0;
    // For "en_GB:fr" the first pass cuts at 5 and adds "en-GB", the second runs to the end at 8
    // and adds "fr", and start = 9 ends the loop. Empty entries, as between two colons, are
    // skipped.
    while (start <= list.size() && !list.empty()) {
        size_t end = std::min(list.find(':', start), list.size());
        std::string entry = languageListEntry(std::string_view(list).substr(start, end - start));
        if (!entry.empty())
            languages.push_back(entry);
        start = end + 1;
    }
    // A locale always names a territory, while the language list names the language alone
    // unless a regional variant was chosen: the locale contributes its language only.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        // The first variable that names a real locale wins and ends the loop; one that is unset or
        // says "C" or "POSIX" gives way to the next.
        std::string locale = stripLocale(platform::Settings::string(name));
        if (locale.empty())
            continue;
        size_t separator = locale.find_first_of("_-");
        std::string language = locale.substr(0, separator);
        // Chinese keeps its script, since the language alone would not tell the two apart:
        // "zh_TW.UTF-8" adds "zh-Hant", while "fr_CA.UTF-8" adds just "fr".
        if (lowercase(language) == "zh")
            language = chineseByScript(separator == std::string::npos ? "" : locale.substr(separator + 1));
        languages.push_back(language);
        break;
    }
    // The list is never returned empty; language() relies on this when it takes front().
    if (languages.empty())
        languages.push_back("en");
    return languages;
}

std::string QVGameUtilities::language()
{
    // The override is returned as it was set, without a check against the supported list, and is
    // not cached, so setting or clearing it shows at the next call. This runs before the state
    // lock is taken, so the two locks are not held together here.
    if (std::optional<std::string> override = debugLanguageOverride())
        if (provider()->isRunningQAServer())
            return *override;
    UtilitiesState& shared = state();
    std::unique_lock guard(shared.lock);
    if (!shared.language) {
        // Only the first preference counts: "zh-Hans" becomes "ZH-HANS" and matches, "en-GB"
        // becomes "EN-GB" and falls back to "EN", and later entries are not tried.
        const std::string preferred = uppercase(devicePreferredLanguages().front());
        const bool supported = std::find(std::begin(kSupportedLanguages), std::end(kSupportedLanguages), preferred)
            != std::end(kSupportedLanguages);
        shared.language = supported ? preferred : "EN";
    }
    return *shared.language;
}

std::optional<std::string> QVGameUtilities::debugLanguageOverride()
{
    std::lock_guard guard(languageOverride().lock);
    return languageOverride().code;
}

void QVGameUtilities::setDebugLanguageOverride(std::optional<std::string> languageCode)
{
    // The cached language needs no reset here, because language() looks at the override first. An
    // empty optional removes the override.
    std::lock_guard guard(languageOverride().lock);
    languageOverride().code = std::move(languageCode);
}

bool QVGameUtilities::languageIsFontFriendly()
{
    const std::string code = language();
    // The language's definition decides when there is one; without it, simplified Chinese alone
    // counts as unfriendly.
    if (std::optional<bool> friendly = provider()->languageDefIsFontFriendly(code))
        return *friendly;
    return code != "ZH-HANS";
}

// ---- texts ------------------------------------------------------------------------------------

std::string QVGameUtilities::genderPronoun_type(bool male, std::string_view type)
{
    // For example male with "objective" asks for "gender.pronoun.male.objective".
    std::string key = std::string(male ? "gender.pronoun.male." : "gender.pronoun.female.") + std::string(type);
    return provider()->stringForKey(key);
}

platform::Value QVGameUtilities::allGenderPronouns(bool male)
{
    return platform::Value::dictionary({
        { "gender_pronoun_objective", genderPronoun_type(male, "objective") },
        { "gender_pronoun_possessive", genderPronoun_type(male, "possessive") },
        { "gender_pronoun_nominative", genderPronoun_type(male, "nominative") },
    });
}

std::string QVGameUtilities::formattedStringForNumber(const platform::Value& number)
{
    Ref<platform::NumberFormatter> formatter;
    {
        // The lock covers only making and fetching the formatter. The local reference keeps it
        // alive during formatting even if reset() drops the shared one meanwhile.
        std::lock_guard guard(state().lock);
        if (!state().numberFormatter)
            state().numberFormatter = makeDecimalFormatter();
        formatter = state().numberFormatter;
    }
    return formatDecimal(number, *formatter);
}

std::string QVGameUtilities::formattedTimeDisplayForTime_doShort(double seconds, bool doShort)
{
    std::string key;
    int amount = 0;
    // Each limit belongs to the smaller unit: 60 s is "60 seconds" and 3600 s is "60 minutes".
    // Seconds are cut, larger units are rounded up, so 61 s gives 2 minutes and 3601 s gives 2
    // hours.
    if (seconds <= 60) {
        key = "time.seconds";
        amount = clampedInt(seconds);
    } else if (seconds <= 3600) {
        key = "time.minutes";
        amount = clampedInt(std::ceil(seconds / 60));
    } else if (seconds <= 86400) {
        key = "time.hours";
        amount = clampedInt(std::ceil(seconds / 3600));
    } else {
        key = "time.days";
        amount = clampedInt(std::ceil(seconds / 86400));
    }
    key += doShort ? ".short" : ".long";
    // Zero takes the plural text. Minutes, hours and days start at 2 because of the rounding up,
    // so the singular is reached only with seconds.
    key += amount == 1 ? ".singular" : ".plural";

    return provider()->stringForKey_replacements(key, { { "amount", platform::stringWithFormat("%d", amount) } });
}

std::string QVGameUtilities::shortFormattedTimeDisplayForTime(double seconds)
{
    return formattedTimeDisplayForTime_doShort(seconds, true);
}

std::string QVGameUtilities::formattedStringForTimeInterval(double seconds)
{
    // Written as a negation so that NaN also takes this branch and never reaches the integer cast
    // below, where it would be undefined.
    if (!(seconds > 60))
        return formattedTimeDisplayForTime_doShort(seconds, false);
    // The count-down from now to that many seconds ahead: whole hours, minutes, seconds.
    const int64_t total = static_cast<int64_t>(std::min(seconds, double(std::numeric_limits<int32_t>::max())));
    // 3725 s splits into 1, 2 and 5 and reads "1:02:05"; 125 s reads "02:05". The cap on total
    // keeps an infinite interval castable and the hours within int.
    const int hours = static_cast<int>(total / 3600);
    const int minutes = static_cast<int>(total % 3600 / 60);
    const int remainder = static_cast<int>(total % 60);
    if (hours > 0)
        return platform::stringWithFormat("%d:%02d:%02d", hours, minutes, remainder);
    return platform::stringWithFormat("%02d:%02d", minutes, remainder);
}

// ---- values and system ---------------------------------------------------------------------

int64_t QVGameUtilities::generateTimeBasedUID()
{
    const double sinceReferenceDate = platform::wallTimeSinceReferenceDate();
    // One step is a tenth of a millisecond; calls that fall within the same step get the same
    // number.
    return static_cast<int64_t>(sinceReferenceDate * 10000.0);
}

QVLocationCoordinate2D QVGameUtilities::locationForDict(const platform::Value& dictionary)
{
    return { dictionary["latitude"].floatValue(), dictionary["longitude"].floatValue() };
}

int QVGameUtilities::compareVersions(std::string_view version, std::string_view other)
{
    // Takes the number before the next dot and moves the view past that dot. Whatever follows the
    // digits is skipped, so "0-91-generic" gives 0. The bound on value stops reading after at most
    // ten significant digits, far below overflow.
    auto nextComponent = [](std::string_view& text) {
        uint64_t value = 0;
        size_t position = 0;
        while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])) && value < 1000000000)
            value = value * 10 + static_cast<uint64_t>(text[position++] - '0');
        size_t dot = text.find('.', position);
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        return value;
    };
    // Runs until both texts are used up; a used-up text yields 0, so "5" equals "5.0" and "5.0.1"
    // is greater than "5".
    while (!version.empty() || !other.empty()) {
        uint64_t a = nextComponent(version);
        uint64_t b = nextComponent(other);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

bool QVGameUtilities::isIOS5OrLater()
{
    struct utsname names { };
    // When the system cannot be asked, it counts as recent enough.
    if (::uname(&names) != 0)
        return true;
    return compareVersions(names.release, "5.0") >= 0;
}

bool QVGameUtilities::osSupportsTwitter()
{
    // The presence of the system's class stands for the feature, so no version number is needed.
    return platform::Class::named("TWTweetComposeViewController") != nullptr;
}

bool QVGameUtilities::osSupportsICloud()
{
    return platform::Class::named("NSUbiquitousKeyValueStore") != nullptr;
}

// ---- provider and reset ----------------------------------------------------------------------

Ref<QVGameUtilitiesProvider> QVGameUtilities::provider()
{
    return platform::Services::get<QVGameUtilitiesProvider>();
}

void QVGameUtilities::reset()
{
    // The state lock is taken before the override's. This is the one place here that holds both,
    // so code that needs the two must keep this order.
    std::lock_guard guard(state().lock);
    state().language.reset();
    state().numberFormatter = nullptr;
    std::lock_guard overrideGuard(languageOverride().lock);
    languageOverride().code.reset();
}
