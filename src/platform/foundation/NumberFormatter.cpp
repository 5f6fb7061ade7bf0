/*
 * Turns integers and doubles into UTF-8 text in a locale's shape, using an ICU formatter that the
 * constructor builds once from the options. Integers travel as decimal text and doubles as
 * doubles, and both end in the same kind of ICU result. When ICU reports an error, either while
 * building or on a single call, the methods fall back to unlocalised text instead of failing.
 */
#include "platform/foundation/NumberFormatter.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Locale.h"

#include <cmath>
#include <optional>
#include <unicode/dcfmtsym.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

namespace platform {

struct NumberFormatter::Impl {
    std::optional<icu::number::LocalizedNumberFormatter> formatter;
};

namespace {

// ICU calls that take `status` do nothing once it holds a failure, so the steps run unchecked and
// the caller must test it before using the result.
icu::number::LocalizedNumberFormatter makeFormatter(const NumberFormatter::Options& options, UErrorCode& status)
{
    icu::Locale locale(options.localeIdentifier.c_str());
    icu::DecimalFormatSymbols symbols(locale, status);
    if (!options.groupingSeparator.empty())
        symbols.setSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol,
            icu::UnicodeString::fromUTF8(options.groupingSeparator));
    icu::number::LocalizedNumberFormatter formatter = icu::number::NumberFormatter::withLocale(locale);
    if (options.style == NumberFormatter::Style::Currency) {
        if (!options.currencySymbol.empty()) {
            // The symbol is a picture of the game's own money: ICU's rule of spacing a
            // non-symbol character away from the digits does not apply to it.
            symbols.setPatternForCurrencySpacing(UNUM_CURRENCY_INSERT, true, u"");
            symbols.setPatternForCurrencySpacing(UNUM_CURRENCY_INSERT, false, u"");
            symbols.setSymbol(
                icu::DecimalFormatSymbols::kCurrencySymbol, icu::UnicodeString::fromUTF8(options.currencySymbol));
        }
        // "XXX" is the code for "no currency": only the symbol above is shown.
        formatter = formatter.unit(icu::CurrencyUnit(u"XXX", status));
    }
    // The formatter takes a copy of the symbols, so this has to come after every change made to
    // them above.
    formatter = formatter.symbols(symbols);
    // With 2, the value 1.234 is cut to two decimals and 1.5 keeps one, since a maximum pads no
    // zeros; a negative setting leaves ICU's default precision.
    if (options.maximumFractionDigits == 0)
        formatter = formatter.precision(icu::number::Precision::integer());
    else if (options.maximumFractionDigits > 0)
        formatter = formatter.precision(icu::number::Precision::maxFraction(options.maximumFractionDigits));
    return formatter;
}

std::string toUTF8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

NumberFormatter::NumberFormatter()
    : NumberFormatter(Options {})
{
}

NumberFormatter::NumberFormatter(Options options)
    : m_options(std::move(options))
    , m_impl(std::make_unique<Impl>())
{
    // Resolved once and stored, so a later change of the current locale does not reach this
    // formatter, and options() reports the identifier really used.
    if (m_options.localeIdentifier.empty())
        m_options.localeIdentifier = Locale::currentIdentifier();
    UErrorCode status = U_ZERO_ERROR;
    icu::number::LocalizedNumberFormatter formatter = makeFormatter(m_options, status);
    if (U_SUCCESS(status))
        m_impl->formatter = std::move(formatter);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
NumberFormatter::~NumberFormatter() = default;

std::string NumberFormatter::stringFromInteger(int64_t value) const
{
    return formatDigits(std::to_string(value));
}

std::string NumberFormatter::stringFromUnsignedInteger(uint64_t value) const
{
    return formatDigits(std::to_string(value));
}

// Through the decimal text, so every 64-bit value keeps all its digits. A formatter
// ICU could not build writes plain digits rather than nothing.
std::string NumberFormatter::formatDigits(const std::string& digits) const
{
    // Going through a double instead would turn 9007199254740993 into 9007199254740992.
    if (!m_impl->formatter)
        return digits;
    UErrorCode status = U_ZERO_ERROR;
    // One check covers both calls: toString() leaves a status that has already failed as it is.
    std::string text = toUTF8(m_impl->formatter->formatDecimal(digits.c_str(), status).toString(status));
    return U_SUCCESS(status) ? text : digits;
}

std::string NumberFormatter::stringFromDouble(double value) const
{
    if (!m_impl->formatter || !std::isfinite(value))
        return stringWithFormat("%g", value);
    UErrorCode status = U_ZERO_ERROR;
    std::string text = toUTF8(m_impl->formatter->formatDouble(value, status).toString(status));
    return U_SUCCESS(status) ? text : stringWithFormat("%g", value);
}

std::string NumberFormatter::description() const
{
    return stringWithFormat("<NumberFormatter %s %s>", m_options.localeIdentifier,
        m_options.style == Style::Currency ? "currency" : "decimal");
}

} // namespace platform
