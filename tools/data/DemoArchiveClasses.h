#pragma once

// Small store-like classes for `qv-data load`, so archive files can be tried
// before the game's own content classes exist:
//
//   DemoPrice      currency (text), amount (int)
//   DemoStoreItem  identifier, sortIndex, maxHP (64-bit), itemIds (texts),
//                  price (DemoPrice), prices (DemoPrice array), releaseDate,
//                  info (dictionary), priceExpression (expression)

#include "base/core/expression/LXExpression.h"
#include "platform/foundation/Class.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DemoPrice : public platform::Object {
    QV_DECLARE_CLASS(DemoPrice)
public:
    std::string currency;
    int32_t amount = 0;
};

class DemoStoreItem : public platform::Object {
    QV_DECLARE_CLASS(DemoStoreItem)
public:
    std::string identifier;
    int32_t sortIndex = 0;
    int64_t maxHP = 0;
    std::vector<std::string> itemIds;
    Ref<DemoPrice> price;
    std::vector<Ref<DemoPrice>> prices;
    std::optional<platform::Date> releaseDate;
    platform::Value info;
    Ref<LXExpression> priceExpression;
};

// Registers the demo classes (and the core classes they use).
void registerDemoArchiveClasses();
