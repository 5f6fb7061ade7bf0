/*
 * Keeps a cell's values in a map under their key's number, where setting a key again replaces its
 * value.
 */
#include "screens/store/QVStoreCellConfig.h"

#include "platform/foundation/Assert.h"

Ref<QVStoreCellConfig> QVStoreCellConfig::create_index(QVStoreItemCellViewDelegate* delegate, int32_t index)
{
    Ref<QVStoreCellConfig> config = makeRef<QVStoreCellConfig>();
    config->m_delegate = delegate;
    config->m_cellIndex = index;
    return config;
}

void QVStoreCellConfig::setData_forKey(platform::Value value, QVStoreCellDataKey key)
{
    m_data[int32_t(key)] = std::move(value);
}

const platform::Value& QVStoreCellConfig::data_required(QVStoreCellDataKey key, bool required) const
{
    // Static because the result is a reference: a missing key needs an empty value that outlives
    // the call.
    static const platform::Value kNone {};
    auto found = m_data.find(int32_t(key));
    if (found == m_data.end()) {
        QV_ASSERT(!required, "No data for key %d!", int32_t(key));
        return kNone;
    }
    return found->second;
}
