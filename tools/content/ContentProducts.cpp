/*
 * Derives a list of purchasable products, with made-up prices, from the store records and writes
 * it as plain JSON.
 */
#include "ContentProducts.h"

#include "platform/foundation/FileUtil.h"

#include <algorithm>
#include <cmath>

namespace ContentProducts {

platform::Value productsFor(const platform::Value& storeRecords)
{
    platform::Value products = platform::Value::array();
    for (const platform::Value& record : storeRecords.arrayItems()) {
        // Either spelling of the key is accepted; the underscore one wins when present, even if
        // its value is unusable. Records without a non-empty text here are skipped.
        const platform::Value& identifier
            = record.contains("app_store_identifier") ? record["app_store_identifier"] : record["appStoreIdentifier"];
        if (!identifier.isString() || identifier.stringValue().empty())
            continue;
        const platform::Value& tierValue
            = record.contains("app_store_tier") ? record["app_store_tier"] : record["appStoreTier"];
        // A missing or non-numeric tier counts as 1, and zero or negative tiers are raised to 1,
        // so the price never falls below 0.99.
        int64_t tier = std::max<int64_t>(1, tierValue.isNumber() ? tierValue.longLongValue() : 1);
        // Each tier is one unit less a cent: tier 5 gives (500 - 1) / 100 = 4.99.
        double price = std::round(double(tier) * 100 - 1) / 100;
        products.append(platform::Value::dictionary({ { "identifier", identifier.stringValue() }, { "price", price },
            { "locale", "en_US" }, { "title", record["identifier"].stringValue() } }));
    }
    return products;
}

platform::Expected<void> writeProducts(const platform::Value& storeRecords, const std::filesystem::path& bundleDir)
{
    std::filesystem::path file = bundleDir / kFileName;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return platform::Error("ContentProductsErrorDomain", 1,
            platform::Value::dictionary({ { "NSLocalizedDescription", file.string() + ": " + error.message() } }));
    return platform::writeFileAtomically(file, platform::toJSON(productsFor(storeRecords)));
}

} // namespace ContentProducts
