#pragma once

// What a store cell shows, under numbered keys: a currency pack, a store item and the
// game item it makes, whether the name shows, a place near the player. The cell's
// delegate and its index come with it; a configuration without both is incomplete.
//
//   Ref<QVStoreCellConfig> config = QVStoreCellConfig::create_index(list, 3);
//   config->setData_forKey(platform::Value(Ref<platform::Object>(item)), QVStoreCellDataKey::StoreItem);
//   cell->configureForStoreItem(*config);

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <map>

enum class QVStoreCellDataKey : int32_t {
    CurrencyPack = 1,
    StoreItem = 3,
    ShowName = 4, // a number (bool); absent means shown
    GameItem = 5,
    Place = 9,
};

class QVStoreItemCellViewDelegate;

class QVStoreCellConfig final : public platform::Object {
public:
    static Ref<QVStoreCellConfig> create_index(QVStoreItemCellViewDelegate* delegate, int32_t index);

    void setData_forKey(platform::Value value, QVStoreCellDataKey key);
    // A missing key is a programming error ("No data for key %d!").
    const platform::Value& data(QVStoreCellDataKey key) const { return data_required(key, true); }
    // With `required` false a missing key answers an empty value.
    const platform::Value& data_required(QVStoreCellDataKey key, bool required) const;
    bool hasData(QVStoreCellDataKey key) const { return m_data.contains(int32_t(key)); }
    bool isComplete() const { return m_delegate != nullptr && m_cellIndex >= 0; }

    QVStoreItemCellViewDelegate* delegate() const { return m_delegate; }
    int32_t cellIndex() const { return m_cellIndex; }

private:
    std::map<int32_t, platform::Value> m_data;
    QVStoreItemCellViewDelegate* m_delegate = nullptr;
    int32_t m_cellIndex = -1;
};
