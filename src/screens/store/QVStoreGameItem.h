#pragma once

// What the store's cells and popup ask of the game item a store item makes (a building,
// a pet, a train, a track, a pack of check-ins): its name, description, icon, the
// expression data its lock and price are judged in, and its lock text. Each kind answers
// what it has; the others get an empty text, no icon, or the saved game's simple data.
//
//   LStorePurchaseContext context = QVStoreGameItem::purchaseContext(*gameItem, item->lockId());
//   bool open = item->isUnlockedWithContext(context);

#include "game/store/catalogue/LStorePurchaseContext.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <optional>
#include <string>

namespace QVStoreGameItem {

std::string storeDisplayName(const platform::Object& gameItem);
std::string storeDisplayInfo(const platform::Object& gameItem);
// The icon at once when it is ready, else none.
Ref<platform::Image> storeDisplayIcon(const platform::Object& gameItem);
// The icon when it is ready (at once or later on the main thread); none when the kind
// has no icon.
void fetchStoreDisplayIcon(const platform::Object& gameItem, std::function<void(Ref<platform::Image>)> completion);
// The data the item's price, visibility and lock expressions read (a pet's with the lock
// of that identifier).
platform::Value storeExpressionDataSource(
    const platform::Object& gameItem, const std::optional<std::string>& lockIdentifier = std::nullopt);
LStorePurchaseContext purchaseContext(
    const platform::Object& gameItem, const std::optional<std::string>& lockIdentifier = std::nullopt);
// The lock's explanation with the values filled in.
std::string storeLockInfo(const platform::Object& gameItem, const platform::Value& replacements);

} // namespace QVStoreGameItem
