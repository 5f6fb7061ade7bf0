/*
 * Turns dates into text and text back into dates through one ICU formatter, built in the
 * constructor and kept for the object's life. Both constructors settle the locale and time zone
 * first, since the formatter is built from the stored strings. Formatting and parsing take the
 * same mutex around their ICU calls. When ICU could not build a formatter the pointer stays null,
 * and both directions then give an empty result.
 */
#include "platform/foundation/DateFormatter.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Locale.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {

struct DateFormatter::Impl {
    std::unique_ptr<icu::DateFormat> formatter;
};

namespace {

icu::DateFormat::EStyle icuStyle(DateStyle style)
{
    switch (style) {
    case DateStyle::None:
        return icu::DateFormat::kNone;
    case DateStyle::Short:
        return icu::DateFormat::kShort;
    case DateStyle::Medium:
        return icu::DateFormat::kMedium;
    case DateStyle::Long:
        return icu::DateFormat::kLong;
    case DateStyle::Full:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

std::string orCurrentLocale(std::string identifier)
{
    return identifier.empty() ? Locale::currentIdentifier() : identifier;
}

std::string orCurrentTimeZone(std::string zone)
{
    return zone.empty() ? Locale::currentTimeZone() : zone;
}

} // namespace

DateFormatter::DateFormatter(
    DateStyle dateStyle, DateStyle timeStyle, std::string localeIdentifier, std::string timeZone)
    : m_localeIdentifier(orCurrentLocale(std::move(localeIdentifier)))
    , m_timeZone(orCurrentTimeZone(std::move(timeZone)))
    , m_impl(std::make_unique<Impl>())
{
    icu::Locale locale(m_localeIdentifier.c_str());
    // ICU hands over ownership of the new formatter; the null check below covers a locale or style
    // pair for which it could not make one.
    m_impl->formatter.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale));
    if (m_impl->formatter)
        m_impl->formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(m_timeZone)));
}

DateFormatter::DateFormatter(std::string pattern, std::string localeIdentifier, std::string timeZone)
    : m_localeIdentifier(orCurrentLocale(std::move(localeIdentifier)))
    , m_timeZone(orCurrentTimeZone(std::move(timeZone)))
    , m_impl(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString::fromUTF8(pattern), icu::Locale(m_localeIdentifier.c_str()), status);
    if (U_FAILURE(status))
        return;
    // The formatter takes ownership of the zone. ICU answers an unknown zone name with a zone that
    // behaves as GMT, so a misspelt name shifts the texts instead of failing.
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(m_timeZone)));
    m_impl->formatter = std::move(formatter);
}

DateFormatter::~DateFormatter() = default;

std::string DateFormatter::stringFromDate(Date date) const
{
    // A pattern ICU refused formats nothing, as a formatter without a format would.
    if (!m_impl->formatter)
        return {};
    icu::UnicodeString text;
    {
        std::lock_guard guard(m_mutex);
        // ICU counts in milliseconds since 1970, so 1.5 seconds is passed as 1500.0.
        m_impl->formatter->format(date.secondsSince1970 * 1000.0, text);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const
{
    if (!m_impl->formatter)
        return std::nullopt;
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    icu::ParsePosition position(0);
    UDate parsed = 0;
    {
        std::lock_guard guard(m_mutex);
        // Strict parsing refuses a date such as February 30 instead of rolling it into March. The
        // call changes the shared formatter, so it belongs under the lock.
        m_impl->formatter->setLenient(false);
        parsed = m_impl->formatter->parse(source, position);
    }
    // ICU stops quietly at the first text it cannot use: with "yyyy-MM-dd", "2023-11-14x" parses
    // up to index 10 of 11, and the length comparison turns it down.
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
        return std::nullopt;
    return Date { parsed / 1000.0 };
}

std::string DateFormatter::description() const
{
    return stringWithFormat("<DateFormatter %s %s>", m_localeIdentifier, m_timeZone);
}

} // namespace platform
