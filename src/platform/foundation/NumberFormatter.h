#pragma once

// Number texts in the shapes of a locale: decimal with grouping, or currency. Made
// once and then only read, so one formatter serves every thread.
//
//   NumberFormatter::Options money;
//   money.style = NumberFormatter::Style::Currency;
//   money.currencySymbol = "$";
//   money.maximumFractionDigits = 0;
//   makeRef<NumberFormatter>(money)->stringFromInteger(1500);   // "$1,500" in en_US

#include "platform/foundation/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class NumberFormatter final : public Object {
public:
    enum class Style { Decimal, Currency };

    struct Options {
        Style style = Style::Decimal;
        std::string localeIdentifier; // empty: Locale::currentIdentifier()
        std::string currencySymbol; // Currency: written as given, with no space added
        std::string groupingSeparator; // empty: the locale's
        int maximumFractionDigits = -1; // below 0: the style's own
    };

    NumberFormatter();
    explicit NumberFormatter(Options options);
    ~NumberFormatter() override;

    std::string stringFromInteger(int64_t value) const;
    std::string stringFromUnsignedInteger(uint64_t value) const;
    std::string stringFromDouble(double value) const;

    const Options& options() const { return m_options; }
    std::string description() const override;

private:
    std::string formatDigits(const std::string& digits) const;

    struct Impl;
    Options m_options;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
