#pragma once

// What a purchase question is asked in: the values of the saved game that the item
// on sale reads (its lock's key path, its price and visibility expressions), and two
// optional answers that take the lock decision away from the player's inventory.
//
//   LStorePurchaseContext context(platform::Value::dictionary({ { "player_level", 5 } }));
//   context.isObjectUnlocked = [](const std::string& identifier) { return identifier != "locked"; };
//   item->purchaseWithContext(context);

#include "base/core/expression/LXDataSource.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <string>
#include <string_view>

class LStorePurchaseContext {
public:
    LStorePurchaseContext() = default;
    LStorePurchaseContext(platform::Value values)
        : m_dataSource(std::move(values))
    {
    }
    LStorePurchaseContext(LXDataSource dataSource)
        : m_dataSource(std::move(dataSource))
    {
    }

    // What expressions evaluated in this context read.
    const LXDataSource& dataSource() const { return m_dataSource; }
    // The value at a dotted path; nothing when the path reaches nothing.
    platform::Value valueForKeyPath(std::string_view path) const;

    // When set, decides alone whether the store object of an identifier is open.
    std::function<bool(const std::string& storeObjectIdentifier)> isObjectUnlocked;
    // When set, records an opened lock in place of the player's inventory.
    std::function<void(const std::string& lockIdentifier)> addStoreLock;

private:
    LXDataSource m_dataSource;
};
