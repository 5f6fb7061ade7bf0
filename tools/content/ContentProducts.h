#pragma once

// The store stand-in's products file of the bundle ("device/products.json"): one product
// for each store record sold for real money ("app_store_identifier"), priced by its App
// Store tier (tier n costs n - 0.01 in US dollars), so a fresh bundle can be bought from.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <filesystem>

namespace ContentProducts {

inline constexpr const char* kFileName = "device/products.json";

platform::Value productsFor(const platform::Value& storeRecords);
platform::Expected<void> writeProducts(const platform::Value& storeRecords, const std::filesystem::path& bundleDir);

} // namespace ContentProducts
