/*
 * Formats amounts of money and comma-grouped numbers through two cached formatters. Each public
 * function owns a static CachedFormatter, built from its options on the first call, and asks it
 * for a formatter suited to the current locale.
 */
#include "base/core/NSStringMoney.h"

#include "platform/foundation/Locale.h"
#include "platform/foundation/NumberFormatter.h"

#include <mutex>

namespace NSString {
namespace {

// One formatter per kind, made on first use and again only when the locale changes.
class CachedFormatter {
public:
    explicit CachedFormatter(platform::NumberFormatter::Options options)
        : m_options(std::move(options))
    {
    }

    // The mutex covers the check and the replacement together. Returning a Ref lets a caller
    // finish with its formatter even if another thread replaces it after a locale change.
    Ref<platform::NumberFormatter> get()
    {
        std::string locale = platform::Locale::currentIdentifier();
        std::lock_guard guard(m_mutex);
        if (!m_formatter || m_formatter->options().localeIdentifier != locale) {
            // Works on a copy, so m_options stays as the template for the next rebuild.
            platform::NumberFormatter::Options options = m_options;
            options.localeIdentifier = locale;
            m_formatter = makeRef<platform::NumberFormatter>(std::move(options));
        }
        return m_formatter;
    }

private:
    std::mutex m_mutex;
    platform::NumberFormatter::Options m_options;
    Ref<platform::NumberFormatter> m_formatter;
};

platform::NumberFormatter::Options moneyOptions()
{
    platform::NumberFormatter::Options options;
    options.style = platform::NumberFormatter::Style::Currency;
    options.currencySymbol = moneySymbol();
    options.maximumFractionDigits = 0;
    return options;
}

platform::NumberFormatter::Options commaOptions()
{
    platform::NumberFormatter::Options options;
    options.style = platform::NumberFormatter::Style::Decimal;
    options.groupingSeparator = ",";
    return options;
}

} // namespace

const std::string& moneySymbol()
{
    // The code point lies in Unicode's private use area, so the font that draws the text has to
    // supply its glyph.
    static const std::string symbol = "\xEE\x84\xAF"; // U+E12F
    return symbol;
}

// For -250 the unsigned subtraction wraps round to 250; for the lowest int64_t it gives 2^63,
// which int64_t itself cannot hold.
std::string moneyStringFromInteger(int64_t value)
{
    static CachedFormatter formatter(moneyOptions());
    // Through unsigned arithmetic, so the most negative amount has a magnitude too.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return formatter.get()->stringFromUnsignedInteger(magnitude);
}

std::string commaStringFromInteger(int64_t value)
{
    static CachedFormatter formatter(commaOptions());
    return formatter.get()->stringFromInteger(value);
}

} // namespace NSString
