#pragma once

// The payload of "qv_instantiated_unique_game_def_list_rebuilt": the definition type
// tracked as unique and the identifiers instantiated.

#include "platform/foundation/Object.h"

#include <set>
#include <string>

class QVRebuiltUniqueDefListData : public platform::Object {
public:
    const std::set<std::string>& defIds() const { return m_defIds; }
    void setDefIds(std::set<std::string> ids) { m_defIds = std::move(ids); }
    const std::string& defType() const { return m_defType; }
    void setDefType(std::string type) { m_defType = std::move(type); }

private:
    std::set<std::string> m_defIds;
    std::string m_defType;
};
